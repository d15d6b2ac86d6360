#pragma once

#include "core/EnumText.h"

#include <QString>

#include <array>
#include <utility>

namespace QuivyxCore {

enum class VideoCompressionOutputContainer { mp4, mov };

template <>
struct EnumTexts<VideoCompressionOutputContainer> {
    static constexpr std::array<std::pair<VideoCompressionOutputContainer, const char*>, 2> items{{
        {VideoCompressionOutputContainer::mp4, "mp4"},
        {VideoCompressionOutputContainer::mov, "mov"},
    }};
};

enum class VideoCompressionPreferredContainer { mp4, mov };
enum class VideoCompressionAudioHandling { reencode, passthrough };

namespace VideoCompressionOutputRules {
// The container of a compressed video: the source's family when kept (mov for unknown
// extensions), else mp4 only for a preferred mp4 with re-encoded audio.
VideoCompressionOutputContainer outputContainer(const QString& sourceExtension, bool keepSourceContainerFamily,
                                                VideoCompressionPreferredContainer preferred,
                                                VideoCompressionAudioHandling audio);
}  // namespace VideoCompressionOutputRules

}  // namespace QuivyxCore
