// The fmt chunk of a float WAV as the platform and sox expect it: 18 bytes, the header's
// cbSize (0) included. libsndfile writes 16, which sox warns about on every read; the two
// bytes are taken from the PAD chunk it writes before the samples, so nothing else moves.
#pragma once

// `fd` holds a complete WAV file (read and written with pread/pwrite, its position
// untouched). A 16-byte fmt chunk of a float format followed, before the data, by a PAD
// chunk of at least 2 bytes becomes 18 bytes; any other file is left as it is. False only
// when the file could not be written.
bool ExtendFloatFmtChunk(int fd);
