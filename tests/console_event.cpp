// Sends a console control event to one process, the way the system does
// when the console is closed, the user logs off or the system shuts down:
// a thread of that process is started at kernelbase's CtrlRoutine, which
// calls the process's handlers with the event.
//
//     console_event PROCESS-ID EVENT
//
// EVENT is the number of a CTRL_*_EVENT (2 close, 5 logoff, 6 shutdown).
// The process's threads are suspended first and resumed once the event's
// thread has ended (or the process with it), so that the handlers run
// while the process stands where it was: Wine has one of those threads
// make the event's thread, which starts only once that one has handed it
// back, and a thread left free would run on meanwhile.
// The status is 0 once the event's thread has ended, 2 when it could not
// start.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every thread of the process, suspended; their handles, to resume them.
std::vector<HANDLE> suspend_threads(DWORD process_id)
{
    std::vector<HANDLE> suspended;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return suspended;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process_id) continue;
        const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;
        if (SuspendThread(thread) == static_cast<DWORD>(-1))
            CloseHandle(thread);
        else
            suspended.push_back(thread);
    }
    CloseHandle(snapshot);
    return suspended;
}

void resume_threads(const std::vector<HANDLE>& suspended)
{
    for (const HANDLE thread : suspended) {
        ResumeThread(thread);
        CloseHandle(thread);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: console_event PROCESS-ID EVENT\n", stderr);
        return 2;
    }
    const DWORD process_id = std::strtoul(argv[1], nullptr, 10);
    const DWORD event = std::strtoul(argv[2], nullptr, 10);
    // kernelbase lies at the same address in every process of the prefix.
    const HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
    const FARPROC routine =
        kernelbase == nullptr ? nullptr : GetProcAddress(kernelbase, "CtrlRoutine");
    const HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                           PROCESS_VM_OPERATION | PROCESS_VM_READ |
                                           PROCESS_VM_WRITE,
                                       FALSE, process_id);
    if (routine == nullptr || process == nullptr) {
        std::fprintf(stderr, "console_event: can't reach process %lu (error %lu)\n", process_id,
                     GetLastError());
        return 2;
    }
    const std::vector<HANDLE> suspended = suspend_threads(process_id);
    if (suspended.empty()) {
        std::fprintf(stderr, "console_event: can't suspend process %lu (error %lu)\n",
                     process_id, GetLastError());
        return 2;
    }
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(routine),
        reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "console_event: can't start the event's thread (error %lu)\n",
                     GetLastError());
        resume_threads(suspended);
        return 2;
    }
    WaitForSingleObject(thread, INFINITE);
    resume_threads(suspended);
    CloseHandle(thread);
    CloseHandle(process);
    return 0;
}
