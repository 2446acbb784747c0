// fsync() and fdatasync() calls this process has made (bench/files/sync_count.cpp).
#pragma once

long sync_count();
