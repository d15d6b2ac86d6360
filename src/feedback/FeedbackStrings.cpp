#include "feedback/FeedbackStrings.h"

#include "foundation/Localization.h"

void installFeedbackStrings()
{
    static const bool installed = [] {
        Localization::addEnglish({
            {"ImageToast_Title", "Generated Image"},
            {"ImageToast_PromptLabel", "PROMPT"},
            {"ImageToast_GeneratedAt", "Generated at"},
            {"ImageToast_GeneratedAt_Upper", "GENERATED AT"},
            {"ImageToast_MadeWith", "Made with"},
            {"ImageToast_BrandSuffix", ""},
            {"ImageToast_SaveImage", "Save Image"},
            {"ImageToast_SaveImage_Tooltip", "Save the image to a file"},
            {"ImageToast_ShareImage_Tooltip", "Share the image"},
            {"ImageToast_SavePoster", "Save Poster"},
            {"ImageToast_ExportPoster_Tooltip", "Save a share poster of this result"},
            {"ImageToast_SharePoster_Tooltip", "Share the poster"},
            {"ImageToast_Model", "Model"},
            {"ImageToast_Ratio", "Ratio"},
            {"ImageToast_Quality", "Quality"},
            {"ImageToast_Waiting", "Waiting for the image…"},
            {"ImageToast_Processing", "Generating…"},
            {"ImageToast_Generating_Short", "Generating…"},
            {"ImageToast_Regenerate", "Regenerate"},
            {"ImageToast_PinWindow", "Pin Window"},
            {"ImageToast_UnpinWindow", "Unpin Window"},
            {"ImageToast_GeneratedWithQuivyx", "Generated with Quivyx"},
            {"ImageToast_Error_EncodePNG", "The image could not be encoded as PNG."},
            {"ImageToast_Error_NoGeneratedImage", "There is no generated image yet."},
            {"ImageToast_Error_PreparePreview", "Could not prepare the image for opening: %1"},
            {"ImageToast_Error_GeneratePoster", "Could not create the share poster."},
            {"ImageToast_Error_PreparePosterShare", "Could not share the poster: %1"},
            {"ImageToast_Error_SavePosterFailed", "Could not save the poster: %1"},
            {"ImageToast_Error_EnterPrompt", "Enter a prompt first."},
        });
        return true;
    }();
    (void)installed;
}
