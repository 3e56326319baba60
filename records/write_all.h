// Writing bytes to an open file or stream: every byte, or the failure with
// the run-time code it is reported under.
#ifndef RECORDS_WRITE_ALL_H_
#define RECORDS_WRITE_ALL_H_

namespace records {

// Writes every byte or fails with `*error` set to the errno of the refusal;
// `*written` tells how many bytes reached the file either way.
bool write_all(int fd, const char* bytes, int length, int* error, int* written);

// The code of a refused write: no space (a full device, quota or the
// file-size limit) or access refused (anything else).
int write_failure_code(int error);

}  // namespace records

#endif  // RECORDS_WRITE_ALL_H_
