// SPDX-License-Identifier: MIT
#include "platform/sdl/audio.h"

#include <algorithm>
#include <cmath>

namespace sdl {

std::unique_ptr<AudioOutput> AudioOutput::open(double speed, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = pc::sound_rate_hz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = audio_block_samples;
    want.callback = fill;
    // The callback's user data is set once the object exists: until the
    // device is unpaused it is not called.
    SDL_AudioSpec have{};
    auto output = std::unique_ptr<AudioOutput>(new AudioOutput(0, speed));
    want.userdata = output.get();
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->device_ = device;
    SDL_PauseAudioDevice(device, 0);
    return output;
}

AudioOutput::AudioOutput(SDL_AudioDeviceID device, double speed) : device_(device), speed_(speed) {}

AudioOutput::~AudioOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::fill(void* self, Uint8* stream, int bytes) {
    auto* output = static_cast<AudioOutput*>(self);
    output->queue_.pull({reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2});
}

// Linear interpolation: the speaker's sound has nothing above a few kHz,
// so that this is clean for any reasonable speed.
void AudioOutput::resample(std::vector<int16_t>& samples) {
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    samples.clear();
    while (position_ + 1 < double(pending_.size())) {
        const auto i = size_t(position_);
        const double f = position_ - double(i);
        samples.push_back(int16_t(std::lround(pending_[i] * (1 - f) + pending_[i + 1] * f)));
        position_ += speed_;
    }
    const auto used = std::min(size_t(position_), pending_.size());
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
    position_ -= double(used);
}

double AudioOutput::update(pc::Machine& machine, double ahead_s) {
    rendered_.clear();
    if (!reader_) reader_ = machine.add_speaker_reader();
    renderer_.render(machine, rendered_);
    // What is rendered is forgotten (once a recording has it too), so the
    // timeline stays short however long the window plays.
    machine.speaker_rendered(*reader_, renderer_.events_rendered());
    if (speed_ != 1.0) resample(rendered_);
    if (rendered_.empty()) return 0;
    const int level = muted_ ? 0 : volume_percent_;
    if (level != 100)
        for (int16_t& sample : rendered_) sample = int16_t(sample * level / 100);
    samples_ += rendered_.size();
    const auto early = size_t(std::max(ahead_s, 0.0) * pc::sound_rate_hz);
    SDL_LockAudioDevice(device_);
    queue_.push(rendered_, early);
    const size_t late = queue_.latency(early);
    SDL_UnlockAudioDevice(device_);
    const size_t limit = audio_limits.soft_max_samples;
    return late > limit ? double(late - limit) / pc::sound_rate_hz : 0;
}

void AudioOutput::start_again() {
    renderer_ = pc::SpeakerRenderer{};
    reader_.reset();  // a new machine, with readers of its own
    pending_.clear();
    position_ = 0;
}

AudioOutput::Stats AudioOutput::stats() {
    SDL_LockAudioDevice(device_);
    const Stats stats{samples_, queue_.underruns, queue_.silence_cut, queue_.dropped};
    SDL_UnlockAudioDevice(device_);
    return stats;
}

}  // namespace sdl
