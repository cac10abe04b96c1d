/*
 * Compresses the whole text in one deflate call at the highest level, into a buffer sized up
 * front; any zlib failure aborts the test program.
 */
#include "testing/gzip.h"

#include <zlib.h>

#include <cstdlib>

namespace qm {

std::string gzipped(std::string_view text) {
  z_stream stream{};
  // 16 + the window bits: a gzip header and trailer around the deflate data.
  if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  // Room beyond deflateBound's estimate lets a single Z_FINISH call end the stream, so no loop
  // over output buffers is needed.
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int ended = deflate(&stream, Z_FINISH);
  // total_out is how much deflate wrote, so the unused tail of the buffer is cut off.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (ended != Z_STREAM_END) std::abort();
  return out;
}

}  // namespace qm
