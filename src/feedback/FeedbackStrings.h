#pragma once

// Adds the English texts of the feedback windows' structured keys (once; safe to call often).
void installFeedbackStrings();
