/*
 * Builds the engine's exception texts from its string table by id, and turns any exception into
 * the error class and code that the item-failure event takes.
 */
#include "zip/engine/ZpExceptions.h"

#include "platform/rtl/Format.h"
#include "zip/engine/ZpStringResource.h"

EZpException::EZpException(int id) : Exception(ZpStringById(id)), FErrorCode(id) {}

// When the table text does not fit args, Format's EConvertError is caught and the text is used
// unformatted.
EZpException::EZpException(int id, std::initializer_list<TVarRec> args) : Exception(""), FErrorCode(id) {
  AnsiString fmt = ZpStringById(id);
  try {
    SetMessage(Format(fmt, args));
  } catch (const EConvertError&) {
    SetMessage(fmt);
  }
}

// Only engine and in/out errors carry a code; every other class leaves it 0.
void ZpConvertException(const std::exception& e, TZpErrorClass& errorClass, int& errorCode) {
  errorCode = 0;
  if (auto* zp = dynamic_cast<const EZpException*>(&e)) {
    errorClass = ecZpEngineError;
    errorCode = zp->ErrorCode();
  } else if (auto* io = dynamic_cast<const EInOutError*>(&e)) {
    errorClass = ecZpInOutError;
    errorCode = io->ErrorCode();
  } else if (dynamic_cast<const EReadError*>(&e) || dynamic_cast<const EWriteError*>(&e)) {
    errorClass = ecZpFilerError;  // the class library's filer errors
  } else if (dynamic_cast<const EFOpenError*>(&e)) {
    errorClass = ecZpFileOpenError;
  } else if (dynamic_cast<const EFCreateError*>(&e)) {
    errorClass = ecZpFileCreateError;
  } else {
    errorClass = ecZpOtherError;
  }
}

// Must run inside a catch block, since the bare throw rethrows the exception being handled; one
// not derived from std::exception gets ecZpOtherError with code 0.
void ZpConvertCurrentException(TZpErrorClass& errorClass, int& errorCode) {
  try {
    throw;
  } catch (const std::exception& e) {
    ZpConvertException(e, errorClass, errorCode);
  } catch (...) {
    errorClass = ecZpOtherError;
    errorCode = 0;
  }
}

void ThrowStreamFull(const TStream& Output) {
  EZpZipStreamFull e;
  const AnsiString why = Output.WriteFailure();
  if (!why.empty()) e.SetMessage(e.Message() + ": " + why);
  throw e;
}
