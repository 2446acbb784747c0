// The error codes and texts the file services post. errorcode() and error()
// (runtime/files/files.h) report the last one; every service that succeeds clears it.
#pragma once

#include <string_view>

namespace cz {

enum ErrorCode : int {
  kNoError = 0,
  kFileNotFound = 2,           // "FILE NOT FOUND"
  kAccessDenied = 5,           // "ACCESS DENIED"
  kInsufficientMemory = 8,     // "INSUFFICIENT MEMORY"
  kFileLocked = 32,            // "FILE IS LOCKED": another program holds the file
  kRecordNotAvailable = 33,    // "RECORD NOT AVAILABLE"
  kRecordNotFound = 35,        // "RECORD NOT FOUND"
  kInvalidDataFile = 36,       // "INVALID DATA FILE": not a data file, or damaged
  kDiskFull = 39,              // "DISK IS FULL"
  kDuplicateKey = 40,          // "CREATES DUPLICATE KEY"
  kKeyFileMustBeRebuilt = 46,  // "KEY FILE MUST BE REBUILT"
  kInvalidRecordLayout = 47,   // "INVALID RECORD DECLARATION": a data file of another layout
  kFileSystemError = 90,       // "FILE SYSTEM ERROR": any other failure of the disk
  kBrokenLink = 91,            // "LINK TARGET NOT FOUND": the file is a link to nothing
  kForeignJournal = 92,        // "JOURNAL BELONGS TO ANOTHER FILE": the journal beside it
  kUnfinishedWrite = 93,       // "WRITE NOT FINISHED": a crash cut a write short; opening
                               // the file to write rolls it back, reading alone cannot
};

// The upper-case text of a code; "" for kNoError, "UNKNOWN ERROR" for a code
// not listed above.
std::string_view error_text(int code);

}  // namespace cz
