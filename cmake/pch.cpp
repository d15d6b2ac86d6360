// Precompiled header carrier.
