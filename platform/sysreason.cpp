/*
 * Maps error numbers to English reason texts through one fixed table: ReasonSourceText scans it in
 * order and returns the first matching entry's text, and ReasonsWithText lists each entry's number
 * in table order.
 */
#include "platform/sysreason.h"

#include <cerrno>

namespace winhost {

namespace {

struct Reason {
    int error;
    const char* text;
};

// Several numbers share one text, so a text alone does not tell which number produced it.
const Reason kReasons[] = {
    {ENOSPC, "No space left on device"},
    {EDQUOT, "No space left on device"},
    {EACCES, "Permission denied"},
    {EPERM, "Permission denied"},
    {EROFS, "Read-only file system"},
    {EBUSY, "Device or resource busy"},
    {ETXTBSY, "Device or resource busy"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {ENAMETOOLONG, "File name too long"},
    {ENOENT, "No such file or directory"},
    {ELOOP, "Too many levels of symbolic links"},
    {EMLINK, "Too many links"},
    {EEXIST, "File exists"},
    {ENOTEMPTY, "Directory not empty"},
};

}  // namespace

const char* ReasonSourceText(int error) {
    for (const Reason& reason : kReasons)
        if (reason.error == error) return reason.text;
    // Any number not in the table, including 0, gives nullptr.
    return nullptr;
}

std::vector<int> ReasonsWithText() {
    std::vector<int> errors;
    for (const Reason& reason : kReasons) errors.push_back(reason.error);
    return errors;
}

}  // namespace winhost
