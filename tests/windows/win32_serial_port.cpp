/*
 * Drives a serial line through blocking Win32 calls and answers with the interface's error codes,
 * keeping a text for lastError beside them. A successful open sets 8 data bits, one stop bit and
 * no flow control and stores the handle, which the later calls test before they touch the port.
 * Incoming bytes go from the driver's queue through receive into readAhead, and readFile copies
 * them out from there, so waitForBytesRx can take bytes off the port without losing them. Both
 * waiting loops call receive in short slices and look at the abort flag in between. Only that flag
 * is atomic, so other calls must not overlap.
 */
#include "win32_serial_port.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <windows.h>

#include "licensedinterfaces/sberrorx.h"
#include "port_options.h"

namespace
{
// The longest a wait goes without looking at the abort flag.
constexpr unsigned long kWaitSliceMs = 100;
// SetCommTimeouts replaces the whole set of timeouts, so open and setReadTimeouts both pass this
// value; a zero there would let a stalled write block without limit.
constexpr DWORD kWriteTimeoutMs = 2000;

std::string systemError(DWORD code)
{
    // If the system has no text for the code, the empty buffer still gives " (error N)".
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message + " (error " + std::to_string(code) + ")";
}

long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

Win32SerialPort::~Win32SerialPort()
{
    close();
}

int Win32SerialPort::fail(int code, const std::string& what)
{
    error = what;
    return code;
}

int Win32SerialPort::open(const char* pszPort, const unsigned long& dwBaudRate, const Parity& parity,
                          const char* pszSession)
{
    // A driver may open again without closing (for example after a failed link).
    close();
    name = pszPort ? pszPort : "";
    if (name.empty())
        return fail(ERR_COMMOPENING, "no port name");
    if (dwBaudRate == 0)
        return fail(ERR_COMMOPENING, "baud rate 0");
    if (parity < B_NOPARITY || parity > B_SPACEPARITY)
        return fail(ERR_COMMOPENING, "unknown parity code " + std::to_string(static_cast<int>(parity)));
    // COM10 and above are reachable only through the device namespace; the lower ones are too.
    const std::string path = name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name;
    // Share mode 0 is required for a serial port. Without FILE_FLAG_OVERLAPPED each read and write
    // blocks its caller, which is why the waits are cut into slices.
    HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return fail(ERR_COMMOPENING, "cannot open " + path + ": " + systemError(GetLastError()));

    // Starting from the port's present settings keeps the driver's values for the fields not set
    // below. The query also fails for a device that is not a serial port.
    DCB line{};
    line.DCBlength = sizeof line;
    if (!GetCommState(opened, &line))
    {
        // The text is built before CloseHandle, which could overwrite the last error.
        const std::string what = name + " is not a serial port: " + systemError(GetLastError());
        CloseHandle(opened);
        return fail(ERR_COMMOPENING, what);
    }
    line.BaudRate = dwBaudRate;
    line.ByteSize = 8;
    // SerXInterface's parity codes are Windows' own (NOPARITY ... SPACEPARITY).
    line.Parity = static_cast<BYTE>(parity);
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = parity != B_NOPARITY;
    // Binary data must pass unchanged: fOutX would act on received XON and XOFF bytes, and fNull
    // would drop zero bytes.
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    // A negative answer leaves the DTR setting as GetCommState found it; 0 turns the line off and
    // a positive value turns it on.
    const int dtr = dtrControl(pszSession);
    if (dtr >= 0)
        line.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    if (!SetCommState(opened, &line) || !SetCommTimeouts(opened, &timeouts))
    {
        const std::string what = "cannot configure " + name + ": " + systemError(GetLastError());
        CloseHandle(opened);
        return fail(ERR_COMMOPENING, what);
    }
    handle = opened;
    baudRate = dwBaudRate;
    readAhead.clear();
    error.clear();
    return SB_OK;
}

int Win32SerialPort::close()
{
    if (!handle)
        return SB_OK;
    CloseHandle(handle);
    handle = nullptr;
    readAhead.clear();
    return SB_OK;
}

int Win32SerialPort::flushTx(void)
{
    if (!handle)
        return fail(ERR_COMMNOLINK, "the port is not open");
    return FlushFileBuffers(handle) ? SB_OK : fail(ERR_COMMNOLINK, "FlushFileBuffers: " + systemError(GetLastError()));
}

int Win32SerialPort::purgeTxRx(void)
{
    if (!handle)
        return fail(ERR_COMMNOLINK, "the port is not open");
    // PurgeComm reaches only the driver's queues, so bytes already taken into readAhead have to go
    // here, or the next read would return stale data.
    readAhead.clear();
    return PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)
               ? SB_OK
               : fail(ERR_COMMNOLINK, "PurgeComm: " + systemError(GetLastError()));
}

int Win32SerialPort::queuedBytes(unsigned long& count)
{
    count = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle, &errors, &status))
        return fail(ERR_COMMNOLINK, "ClearCommError: " + systemError(GetLastError()));
    count = status.cbInQue;
    return SB_OK;
}

bool Win32SerialPort::setReadTimeouts(unsigned long interval, unsigned long multiplier, unsigned long constant)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = interval;
    timeouts.ReadTotalTimeoutMultiplier = multiplier;
    timeouts.ReadTotalTimeoutConstant = constant;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    return SetCommTimeouts(handle, &timeouts);
}

int Win32SerialPort::receive(unsigned long timeoutMs)
{
    unsigned long queued = 0;
    if (const int result = queuedBytes(queued); result != SB_OK)
        return result;
    if (queued == 0 && timeoutMs == 0)
        return SB_OK;
    // What is there at once; or, with nothing there, whatever comes first within the timeout.
    const bool ready = queued > 0 ? setReadTimeouts(MAXDWORD, 0, 0) : setReadTimeouts(MAXDWORD, MAXDWORD, timeoutMs);
    if (!ready)
        return fail(ERR_COMMNOLINK, "SetCommTimeouts: " + systemError(GetLastError()));
    char buffer[1024];
    // With 3000 bytes queued, three calls take 1024, 1024 and 952. With none queued the full
    // buffer is offered, yet the read ends with the first bytes to come. A timeout leaves got at 0
    // and still returns SB_OK, so callers judge by readAhead.
    const DWORD wanted = queued > 0 ? std::min<DWORD>(queued, sizeof buffer) : sizeof buffer;
    DWORD got = 0;
    if (!ReadFile(handle, buffer, wanted, &got, nullptr))
        return fail(ERR_COMMNOLINK, "read from " + name + ": " + systemError(GetLastError()));
    readAhead.append(buffer, got);
    return SB_OK;
}

int Win32SerialPort::bytesWaitingRx(int& nBytesWaiting)
{
    nBytesWaiting = 0;
    if (!handle)
        return fail(ERR_COMMNOLINK, "the port is not open");
    unsigned long queued = 0;
    if (const int result = queuedBytes(queued); result != SB_OK)
        return result;
    // Bytes kept in readAhead count as waiting too: 3 kept and 5 queued give 8.
    nBytesWaiting = static_cast<int>(std::min<unsigned long>(readAhead.size() + queued, INT_MAX));
    return SB_OK;
}

int Win32SerialPort::waitForBytesRx(const int& nNumber, const int& nTimeOutMilli)
{
    if (!handle)
        return fail(ERR_COMMNOLINK, "the port is not open");
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (const int result = receive(0); result != SB_OK)
            return result;
        if (nNumber <= 0 || readAhead.size() >= static_cast<std::size_t>(nNumber))
            return SB_OK;
        if (aborted)
            return ERR_ABORTEDPROCESS;
        const long long left = nTimeOutMilli - millisecondsSince(start);
        if (left <= 0)
            return ERR_RXTIMEOUT;
        // With 250 ms left and a silent line the waits are 100, 100 and 50 ms, with the abort flag
        // read before each.
        if (const int result = receive(std::min<unsigned long>(static_cast<unsigned long>(left), kWaitSliceMs));
            result != SB_OK)
            return result;
    }
}

int Win32SerialPort::readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                              const unsigned long& dwTimeOut)
{
    Red = 0;
    if (!handle)
        return fail(ERR_COMMNOLINK, "the port is not open");
    if (!lpBuf && dwTot > 0)
        return fail(ERR_POINTER, "no read buffer");
    char* out = static_cast<char*>(lpBuf);
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        // Takes no more than the caller still lacks; a surplus stays in readAhead for the next
        // call. On a timeout or an abort Red counts the bytes already copied.
        const std::size_t taken = std::min<std::size_t>(readAhead.size(), dwTot - Red);
        std::memcpy(out + Red, readAhead.data(), taken);
        readAhead.erase(0, taken);
        Red += static_cast<unsigned long>(taken);
        if (Red == dwTot)
            return SB_OK;
        // What has already arrived is read even with no time to wait.
        if (const int result = receive(0); result != SB_OK)
            return result;
        if (!readAhead.empty())
            continue;
        if (aborted)
            return ERR_ABORTEDPROCESS;
        const long long left = static_cast<long long>(dwTimeOut) - millisecondsSince(start);
        if (left <= 0)
            return ERR_RXTIMEOUT;
        if (const int result = receive(std::min<unsigned long>(static_cast<unsigned long>(left), kWaitSliceMs));
            result != SB_OK)
            return result;
    }
}

int Win32SerialPort::writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote)
{
    Rote = 0;
    if (!handle)
        return fail(ERR_COMMNOLINK, "the port is not open");
    if (!lpBuf && dwTot > 0)
        return fail(ERR_POINTER, "no write buffer");
    const char* bytes = static_cast<const char*>(lpBuf);
    // The write timeout can end a WriteFile early with part of the data sent, so the loop goes on
    // from Rote as long as each round makes progress.
    while (Rote < dwTot)
    {
        DWORD put = 0;
        if (!WriteFile(handle, bytes + Rote, dwTot - Rote, &put, nullptr))
            return fail(ERR_COMMNOLINK, "write to " + name + ": " + systemError(GetLastError()));
        // A write that ends without taking everything ran into its timeout.
        if (put == 0)
            return fail(ERR_DATAOUT, "the line to " + name + " takes no more data");
        Rote += put;
    }
    ++writeCount;
    return SB_OK;
}
