#include "runtime/errors.h"

namespace cz {

std::string_view error_text(int code) {
  switch (code) {
    case kNoError:
      return "";
    case kFileNotFound:
      return "FILE NOT FOUND";
    case kAccessDenied:
      return "ACCESS DENIED";
    case kInsufficientMemory:
      return "INSUFFICIENT MEMORY";
    case kFileLocked:
      return "FILE IS LOCKED";
    case kRecordNotAvailable:
      return "RECORD NOT AVAILABLE";
    case kRecordNotFound:
      return "RECORD NOT FOUND";
    case kInvalidDataFile:
      return "INVALID DATA FILE";
    case kDiskFull:
      return "DISK IS FULL";
    case kDuplicateKey:
      return "CREATES DUPLICATE KEY";
    case kKeyFileMustBeRebuilt:
      return "KEY FILE MUST BE REBUILT";
    case kInvalidRecordLayout:
      return "INVALID RECORD DECLARATION";
    case kFileSystemError:
      return "FILE SYSTEM ERROR";
    case kBrokenLink:
      return "LINK TARGET NOT FOUND";
    case kForeignJournal:
      return "JOURNAL BELONGS TO ANOTHER FILE";
    case kUnfinishedWrite:
      return "WRITE NOT FINISHED";
    default:
      return "UNKNOWN ERROR";
  }
}

}  // namespace cz
