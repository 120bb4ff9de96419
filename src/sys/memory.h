// Memory that runs out ends a run with its one-line message, as any other
// failure does, and not with std::terminate: the exception that operator new
// would throw may itself find no memory. Each tool links memory.cpp, whose
// operator new ends the run so, the temporary file removed first and the
// message made without allocating.
#ifndef SYS_MEMORY_H
#define SYS_MEMORY_H

namespace memory {

// The tool and the file (null: none) that the message names. The strings
// must outlive the run.
void name_run(const char* program, const char* file);

// Ends the run as operator new does when memory runs out, for memory that a
// library reports running out otherwise.
[[noreturn]] void out_of_memory();

}  // namespace memory

#endif
