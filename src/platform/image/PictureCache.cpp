// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The run's memory of pictures already made smaller. Keyed by the whole original bytes (not a
// hash, so two pictures can never be taken for one), and bounded, so a run over many albums
// keeps only the latest covers.
#include <future>
#include <list>
#include <memory>
#include <mutex>

#include "platform/image/Image.h"

namespace brevimo::image {

namespace {

constexpr size_t kCacheBytes = 256u << 20;  // originals kept, at most

struct Entry {
    std::string original;
    SizeRule rule;
    std::shared_future<Shrunk> result;
};

struct Cache {
    std::mutex lock;
    std::list<std::shared_ptr<Entry>> entries;  // most recently used first
    size_t bytes = 0;
    CacheCounts counts;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

Shrunk ShrinkPictureCached(std::string_view bytes, const SizeRule& rule) {
    if (rule.limitBytes == 0 || bytes.size() <= rule.limitBytes) return ShrinkPicture(bytes, rule);
    Cache& cache = TheCache();
    std::promise<Shrunk> promise;
    std::shared_future<Shrunk> result;
    bool mine = true;
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            const Entry& e = **it;
            if (e.rule.limitBytes == rule.limitBytes && e.rule.maxPixels == rule.maxPixels &&
                e.original == bytes) {
                ++cache.counts.reuses;
                result = e.result;
                mine = false;
                cache.entries.splice(cache.entries.begin(), cache.entries, it);
                break;
            }
        }
        if (mine) {
            auto entry = std::make_shared<Entry>();
            entry->original.assign(bytes);
            entry->rule = rule;
            entry->result = promise.get_future().share();
            result = entry->result;
            cache.entries.push_front(entry);
            cache.bytes += bytes.size();
            while (cache.bytes > kCacheBytes && cache.entries.size() > 1) {
                cache.bytes -= cache.entries.back()->original.size();
                cache.entries.pop_back();
            }
            ++cache.counts.shrinks;
        }
    }
    if (mine) {
        try {
            promise.set_value(ShrinkPicture(bytes, rule));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    // Another caller of the same bytes may still be working on them: this waits for it.
    return result.get();
}

CacheCounts PictureCacheCounts() {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return cache.counts;
}

}  // namespace brevimo::image
