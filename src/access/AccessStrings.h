#pragma once

// Adds the English texts of this folder's structured keys (once).
void registerAccessStrings();
