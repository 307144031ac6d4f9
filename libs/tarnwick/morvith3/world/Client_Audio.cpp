// The client's audio tree: the PCM player through the renderer object's
// audio output, its root mixer and the sound-effect mixer in it.
#include <memory>

#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"
#include "tarnwick/morvith3/world/AudioServices.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {
namespace {

// Players that play through the renderer object's output, or silently
// without a renderer object.
class ClientPcmPlayerFactory final : public PCMPlayerFactory {
public:
    std::unique_ptr<PCMPlayer> CreatePlayer() override {
        GpuRenderer* const renderer = GpuRenderer::Instance();
        return std::make_unique<DevicePCMPlayer>(renderer != nullptr ? &renderer->Audio()
                                                                     : nullptr);
    }
};

}  // namespace

void Client::installPcmPlayerFactory() {
    SetPCMPlayerFactory(std::make_unique<ClientPcmPlayerFactory>());
}

void Client::createAudioTree() {
    PCMPlayer::SetFormat(AudioServices::SampleRate, !m_lowMemory);
    // Opening the player starts the output.
    m_pcmPlayer = PCMPlayer::Create();
    m_soundEffectMixer = std::make_shared<PcmStreamMixer>();
    m_rootMixer = std::make_shared<PcmStreamMixer>();
    m_rootMixer->AddSubStream(m_soundEffectMixer);
    m_pcmPlayer->StartPlayerTask(m_rootMixer);
    m_soundEffectResampler =
        std::make_unique<Resampler>(AudioServices::SampleRate, PCMPlayer::SampleRate());
}

void Client::stopPcmPlayer() {
    if (!m_pcmPlayer) return;
    m_pcmPlayer->Stop();
    m_pcmPlayer.reset();
}

}  // namespace mrth::tarnwick
