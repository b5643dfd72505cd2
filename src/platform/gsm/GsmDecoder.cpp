// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gsm/GsmDecoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace brevimo::gsm {

namespace {

// These deleters adapt libavcodec's free functions, which take a pointer to the pointer, to
// unique_ptr.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

}  // namespace

// packetBytes and packetSamples are fixed by Make; the two public decode calls compare packetBytes
// to refuse the packing this decoder was not made for.
struct CGsmDecoder::Impl {
    std::unique_ptr<AVCodecContext, CodecContextFree> context;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<AVFrame, FrameFree> frame;
    int packetBytes = 0;
    int packetSamples = 0;
};

CGsmDecoder::CGsmDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
CGsmDecoder::~CGsmDecoder() = default;

std::unique_ptr<CGsmDecoder> CGsmDecoder::Create() {
    return Make(true);
}

std::unique_ptr<CGsmDecoder> CGsmDecoder::CreatePlain() {
    return Make(false);
}

// msPacking chooses the Microsoft GSM decoder with 65-byte blocks of 320 samples; otherwise plain
// GSM with 33-byte frames of 160 samples.
std::unique_ptr<CGsmDecoder> CGsmDecoder::Make(bool msPacking) {
    const AVCodec* codec = avcodec_find_decoder(msPacking ? AV_CODEC_ID_GSM_MS : AV_CODEC_ID_GSM);
    if (!codec) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->context.reset(avcodec_alloc_context3(codec));
    impl->packet.reset(av_packet_alloc());
    impl->frame.reset(av_frame_alloc());
    if (!impl->context || !impl->packet || !impl->frame) return nullptr;
    AVCodecContext* c = impl->context.get();
    av_channel_layout_default(&c->ch_layout, 1);
    c->sample_rate = 8000;  // the rate does not change the decoding
    impl->packetBytes = msPacking ? kMsBlockBytes : kFrameBytes;
    impl->packetSamples = msPacking ? kMsBlockSamples : kFrameSamples;
    // block_align tells the decoder the packet size and must be set before avcodec_open2.
    c->block_align = impl->packetBytes;
    if (avcodec_open2(c, codec, nullptr) < 0) return nullptr;
    // Decode copies the frame's data as int16 values, so any other output format is refused here.
    if (c->sample_fmt != AV_SAMPLE_FMT_S16) return nullptr;
    return std::unique_ptr<CGsmDecoder>(new CGsmDecoder(std::move(impl)));
}

// On a decoder made by CreatePlain, this returns false without decoding.
bool CGsmDecoder::DecodeMsBlock(const uint8_t* block, int16_t* samples) {
    return m_impl->packetBytes == kMsBlockBytes && Decode(block, samples);
}

bool CGsmDecoder::DecodeFrame(const uint8_t* frame, int16_t* samples) {
    return m_impl->packetBytes == kFrameBytes && Decode(frame, samples);
}

// samples must have room for packetSamples values. Success needs a frame with exactly that many
// S16 samples.
bool CGsmDecoder::Decode(const uint8_t* packet, int16_t* samples) {
    const int bytes = m_impl->packetBytes;
    const int count = m_impl->packetSamples;
    AVPacket* pkt = m_impl->packet.get();
    AVFrame* frame = m_impl->frame.get();
    // A fresh buffer per packet: the decoder may keep a reference to the one it was handed.
    av_packet_unref(pkt);
    if (av_new_packet(pkt, bytes) < 0) return false;
    std::memcpy(pkt->data, packet, static_cast<size_t>(bytes));
    int rc = avcodec_send_packet(m_impl->context.get(), pkt);
    av_packet_unref(pkt);
    if (rc < 0) return false;
    bool ok = false;
    // One packet gives one frame; drain anyway so the decoder never holds output back.
    while ((rc = avcodec_receive_frame(m_impl->context.get(), frame)) >= 0) {
        // Only the first matching frame is copied; any further frames are drained and discarded.
        if (!ok && frame->nb_samples == count && frame->format == AV_SAMPLE_FMT_S16 &&
            frame->data[0]) {
            std::memcpy(samples, frame->data[0], static_cast<size_t>(count) * sizeof(int16_t));
            ok = true;
        }
        av_frame_unref(frame);
    }
    return ok;
}

}  // namespace brevimo::gsm
