#include "core/VideoCompressionOutputRules.h"

namespace QuivyxCore::VideoCompressionOutputRules {

VideoCompressionOutputContainer outputContainer(const QString& sourceExtension, bool keepSourceContainerFamily,
                                                VideoCompressionPreferredContainer preferred,
                                                VideoCompressionAudioHandling audio)
{
    if (keepSourceContainerFamily) {
        const QString extension = sourceExtension.toLower();
        if (extension == QLatin1String("mov")) return VideoCompressionOutputContainer::mov;
        if (extension == QLatin1String("mp4") || extension == QLatin1String("m4v") || extension == QLatin1String("3gp"))
            return VideoCompressionOutputContainer::mp4;
        return VideoCompressionOutputContainer::mov;
    }
    if (preferred == VideoCompressionPreferredContainer::mp4 && audio == VideoCompressionAudioHandling::reencode)
        return VideoCompressionOutputContainer::mp4;
    return VideoCompressionOutputContainer::mov;
}

}  // namespace QuivyxCore::VideoCompressionOutputRules
