/*
 * Writes the bytes to a temporary file named from the target and the process id, then renames it
 * over the target. After a failed write or rename it removes the temporary and throws HostError
 * naming the target.
 */
#include "host/whole_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/host_error.h"

void WriteWholeFile(const std::string& path, std::string_view bytes, const std::string& what) {
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary);
    if (!out) throw HostError(kExitBadInput, path + ": cannot write " + what + " (" + std::strerror(errno) + ")");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush surfaces a failed write, so a short file never replaces the target.
    if (!out.flush()) {
      std::remove(temporary.c_str());
      throw HostError(kExitBadInput, path + ": cannot write " + what);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    throw HostError(kExitBadInput, path + ": cannot write " + what + " (" + std::strerror(error) + ")");
  }
}
