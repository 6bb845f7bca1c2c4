// Compiles the board tests' shared Qt headers once (the precompiled header); no code of its own.
