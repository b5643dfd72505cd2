#include <gtest/gtest.h>

#include <set>

#include "sources/SourceFactory.h"

namespace brevimo {
namespace {

// A source that logs its name on Open and succeeds only when its name is in `accepts`.
class FakeSource : public CAudioSource {
public:
    FakeSource(std::string name, std::vector<std::string>& log,
               const std::set<std::string>& accepts)
        : m_name(std::move(name)), m_log(log), m_accepts(accepts) {}
    void Close() override {}
    int Open(const std::string&, int renderRate) override {
        m_log.push_back(m_name + (renderRate ? "@" + std::to_string(renderRate) : ""));
        return m_accepts.count(m_name) ? 1 : 0;
    }
    int Read(void*, void*) override { return 0; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    const std::set<std::string>& m_accepts;
};

struct Fakes {
    std::vector<std::string> log;
    std::set<std::string> accepts;
    SourceMakers makers;
    Fakes() {
        auto maker = [this](const char* name) {
            return [this, name] { return std::make_unique<FakeSource>(name, log, accepts); };
        };
        makers.bass = maker("bass");
        makers.ffmpeg = maker("ffmpeg");
        makers.ffmpegProbe = maker("probe");
        makers.wav = maker("wav");
        makers.aiff = maker("aiff");
        makers.au = maker("au");
    }
};

TEST(SourceFactory, InputTypeCodes) {
    const std::pair<const char*, int> cases[] = {
        {"/m/a.mp3", 1000},  {"/m/A.MP3", 1000},       {"/m/a.mp2", 1000}, {"/m/a.wav", 2000},
        {"/m/a.xm", 3000},   {"/m/a.MO3", 3000},       {"/m/a.kar", 3050}, {"/m/a.cda", 3100},
        {"/m/a.flac", 3200}, {"/m/a.wv", 3300},        {"/m/a.ac3", 3400}, {"/m/a.adx", 3500},
        {"/m/a.mac", 3600},  {"/m/a.mp+", 3700},       {"/m/a.spx", 3800}, {"/m/a.tta", 3900},
        {"/m/a.oga", 4000},  {"/m/a.snd", 5000},       {"/m/a.afc", 5100}, {"/m/a.awb", 5500},
        {"/m/a.aac", 6000},  {"/m/a.m4v", 6600},       {"/m/a.asf", 7000}, {"/m/a.mkv", 9000},
        {"/m.x/name", 9000}, {"/m/name.tar.gz", 9000}, {"/m/name.", 9000},
    };
    for (const auto& [path, code] : cases) EXPECT_EQ(GetInputTypeCode(path), code) << path;
}

TEST(SourceFactory, FallBackOrder) {
    struct Case {
        const char* path;
        bool forConversion;
        std::vector<std::string> tried;  // when every source refuses
    };
    const Case cases[] = {
        {"a.mp3", true, {"bass", "ffmpeg"}},
        {"a.mp3", false, {"bass", "probe"}},
        {"a.wav", true, {"bass", "ffmpeg", "wav"}},
        {"a.wav", false, {"bass", "probe", "wav"}},
        {"a.aiff", true, {"bass", "ffmpeg", "aiff"}},
        {"a.au", true, {"au", "ffmpeg"}},  // never the decode layer
        {"a.amr", true, {"ffmpeg"}},
        {"a.awb", false, {"probe"}},
        {"a.mkv", true, {"ffmpeg"}},
        {"noext", false, {"probe"}},
    };
    for (const Case& c : cases) {
        Fakes f;
        EXPECT_EQ(OpenAudioSource(c.path, GetInputTypeCode(c.path), 0, c.forConversion, f.makers),
                  nullptr);
        EXPECT_EQ(f.log, c.tried) << c.path;
    }
}

TEST(SourceFactory, FirstAcceptingSourceWins) {
    Fakes f;
    f.accepts = {"wav", "ffmpeg"};
    auto s = OpenAudioSource("x.wav", 2000, 22050, true, f.makers);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<FakeSource*>(s.get())->name(), "ffmpeg");
    EXPECT_EQ(f.log, (std::vector<std::string>{"bass@22050", "ffmpeg@22050"}));

    // A class this build lacks is passed over.
    Fakes g;
    g.makers.bass = nullptr;
    g.makers.ffmpeg = nullptr;
    g.accepts = {"wav"};
    s = OpenAudioSource("x.wav", 2000, 0, true, g.makers);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g.log, std::vector<std::string>{"wav"});
}

}  // namespace
}  // namespace brevimo
