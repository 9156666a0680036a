// Sends a console control event to one process, the way the system does
// when the console is closed, the user logs off or the system shuts down:
// a thread of that process is started at kernelbase's CtrlRoutine, which
// calls the process's handlers with the event.
//
//     console_event PROCESS-ID EVENT
//
// EVENT is the number of a CTRL_*_EVENT (2 close, 5 logoff, 6 shutdown).
// The status is 0 once the thread has started, 2 when it could not.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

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
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(routine),
        reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "console_event: can't start the event's thread (error %lu)\n",
                     GetLastError());
        return 2;
    }
    CloseHandle(thread);
    CloseHandle(process);
    return 0;
}
