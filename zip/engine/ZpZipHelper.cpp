/*
 * Compresses one source stream into an output stream, as stored bytes or by deflating, passing the
 * output through the encryptor when one is given and keeping the CRC and both sizes as it goes.
 * Execute is the entry point: it checks the streams and method, resets the counters, then runs
 * Deflate, Store or both. Both Store and the deflater, which is handed this helper, write through
 * WriteOut and report through Progress. With the best method it deflates first, then rewinds and
 * stores when deflating gained nothing.
 */
#include "zip/engine/ZpZipHelper.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Streams.h"
#include "zip/engine/ZpCrc32.h"
#include "zip/engine/ZpDeflater.h"
#include "zip/engine/ZpExceptions.h"
#include "zip/engine/ZpUtils.h"
#include "zip/engine/ZpZDecoder.h"

TZpZipHelper::TZpZipHelper(TStream* source, TZpZDecoder* encryptor, TStream* output)
    : FSource(source), FEncryptor(encryptor), FOutput(output) {}

TZpZipHelper::~TZpZipHelper() = default;

int TZpZipHelper::LevelFromOption() const {
  // A nonzero FLevel overrides the option; outside 1 to 9 it falls back to 5, so FLevel 12 gives
  // 5.
  if (FLevel != 0) return (FLevel >= 1 && FLevel <= 9) ? FLevel : 5;
  switch (FDeflateOption) {
    case doMaximum: return 9;
    case doFast: return 3;
    case doSuperFast: return 1;
    default: return 5;
  }
}

// Encrypts a copy in FCryptBuffer, so the caller's buffer is left unchanged. A short write throws,
// and only bytes fully written are added to FCompressedSize.
void TZpZipHelper::WriteOut(const uint8_t* data, int64_t count) {
  if (count <= 0) return;
  if (FEncryptor) {
    FCryptBuffer.assign(data, data + count);
    FEncryptor->EncodeBuffer(FCryptBuffer.data(), FCryptBuffer.size());
    data = FCryptBuffer.data();
  }
  if (FOutput->Write(data, count) != count) ThrowStreamFull(*FOutput);
  FCompressedSize += count;
}

// Reports done as a percentage of FTotal; a handler that sets abort ends the whole Execute with
// EZpUserAbort.
void TZpZipHelper::Progress(int64_t done) {
  if (!OnProgress) return;
  bool abort = false;
  OnProgress(ZpPercentage(done, FTotal), abort);
  if (abort) throw EZpUserAbort();
}

// Uses the shared deflater when one is set, so its buffers are reused across items; otherwise a
// local one serves this call.
void TZpZipHelper::Deflate(int level) {
  if (FDeflater) {
    FDeflater->Run(*this, level);
    return;
  }
  TZpDeflater deflater;
  deflater.Run(*this, level);
}

void TZpZipHelper::Store() {
  std::vector<uint8_t> buf(32768);
  for (;;) {
    const int64_t n = FSource->Read(buf.data(), static_cast<int64_t>(buf.size()));
    if (n <= 0) break;
    FCRC = ZpUpdateCrc32(FCRC, buf.data(), static_cast<std::size_t>(n));
    FSourceSize += n;
    WriteOut(buf.data(), n);
    Progress(FSourceSize);
  }
}

void TZpZipHelper::Execute() {
  if (!FSource || !FOutput) throw EZpBadStream();
  if (FMethod != ZpMethodStored && FMethod != ZpMethodDeflated && FMethod != ZpMethodBest) throw EZpZipUnsupported();
  const int64_t sourceStart = FSource->Position();
  const int64_t outputStart = FOutput->Position();
  // Counts only what lies after the current position, and 0 when the position is past the end.
  FTotal = std::max<int64_t>(FSource->Size() - sourceStart, 0);
  FCRC = ZpCrcStart;
  FSourceSize = 0;
  FCompressedSize = 0;
  FDataType = dtUnknown;
  int method = FMethod;
  if (method != ZpMethodStored) {
    Deflate(LevelFromOption());
    // A 1000-byte source that deflates to 1010 bytes is stored instead. Equal sizes also choose
    // storing.
    if (method == ZpMethodBest && FCompressedSize >= FSourceSize) {
      // Storing wins: start the output, the source and the CRC again from where they began.
      FOutput->SetPosition(outputStart);
      if (FEncryptor) FEncryptor->WriteHeader();
      FSource->SetPosition(sourceStart);
      FCRC = ZpCrcStart;
      FSourceSize = 0;
      FCompressedSize = 0;
      method = ZpMethodStored;
    } else {
      method = ZpMethodDeflated;
    }
  }
  if (method == ZpMethodStored) {
    Store();
    const int64_t end = FOutput->Position();
    // Stored data is never longer than the deflated output it replaces, so any tail that output
    // left behind is cut off.
    if (FOutput->Size() > end) FOutput->SetSize(end);
  }
  FMethod = method;
  // The CRC is finalized by inverting all its bits, and FMethod now reports the method actually
  // used.
  FCRC ^= 0xFFFFFFFFu;
}
