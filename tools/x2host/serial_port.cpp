/*
 * Gives a mount driver a serial line on a POSIX terminal device, with timed reads and writes and
 * an optional trace. open stores the descriptor in fd only after the line is configured, and the
 * transfer calls return ERR_COMMNOLINK while fd is negative. The descriptor is non-blocking, so
 * reads and writes wait in poll loops timed by a steady clock. Most failures pass through fail,
 * which keeps the text; read timeouts and aborts return only their code.
 */
#include "serial_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "controller/line_trace.h"
#include "licensedinterfaces/sberrorx.h"
#include "port_options.h"
#include "serial_ports.h"
#include "services.h"

namespace
{
// termios takes speed codes, not plain numbers, so only the rates listed can be opened. On false,
// speed stays unset and must not be used.
bool speedFor(unsigned long baud, speed_t& speed)
{
    static const struct
    {
        unsigned long baud;
        speed_t speed;
    } speeds[] = {
        {1200, B1200},     {2400, B2400},   {4800, B4800},   {9600, B9600},
        {19200, B19200},   {38400, B38400}, {57600, B57600}, {115200, B115200},
#ifdef B230400
        {230400, B230400},
#endif
#ifdef B460800
        {460800, B460800},
#endif
    };
    for (const auto& entry : speeds)
        if (entry.baud == baud)
        {
            speed = entry.speed;
            return true;
        }
    return false;
}

// The steady clock keeps a change of the system time from stretching or cutting a timeout.
long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

PosixSerialPort::~PosixSerialPort()
{
    if (fd >= 0)
        ::close(fd);
}

// Returns the code it was given, so that a caller can store the text, trace it and leave in one
// statement.
int PosixSerialPort::fail(int code, const std::string& what)
{
    error = what;
    traceNote("error: " + what);
    return code;
}

// The driver sees ERR_COMMOPENING for each refusal in open; openFailure keeps the kinds apart.
int PosixSerialPort::failToOpen(OpenFailure why, const std::string& what)
{
    openFailure = why;
    return fail(ERR_COMMOPENING, what);
}

void PosixSerialPort::trace(const char* direction, const unsigned char* bytes, std::size_t count) const
{
    if (traceBytes)
        std::fputs(linetrace::line(direction, linetrace::text(bytes, count)).c_str(), traceOut);
}

void PosixSerialPort::traceNote(const std::string& note) const
{
    if (traceBytes)
        std::fputs(linetrace::line(linetrace::kNote, note).c_str(), traceOut);
}

int PosixSerialPort::open(const char* pszPort, const unsigned long& dwBaudRate, const Parity& parity,
                          const char* pszSession)
{
    // A driver may open again without closing (for example after a failed link).
    close();
    // Set only after close(), whose trace note still needs the old name.
    name = pszPort ? pszPort : "";
    if (name.empty())
        return failToOpen(OpenFailure::wrongName, "no port name");
    speed_t speed;
    if (!speedFor(dwBaudRate, speed))
        return failToOpen(OpenFailure::other, "unsupported baud rate " + std::to_string(dwBaudRate));
    static const std::string seePorts = " (x2host ports lists the serial ports present)";
    if (const std::string why = whyNoSerialLine(name); !why.empty())
        return failToOpen(OpenFailure::wrongName, name + " is not a serial line: " + why + seePorts);
    // A second open of a serial line succeeds on Linux, and two programs' commands then interleave.
    if (const std::vector<PortHolder> holders = otherProcessesUsing(name); !holders.empty())
        return failToOpen(OpenFailure::held, name + " is held by " + holdersText(holders) +
                                                 ": another program has the port open; close it there first "
                                                 "(in TheSkyX: disconnect the mount)");
    // O_NONBLOCK also keeps open from waiting for a carrier, O_NOCTTY keeps the line from becoming
    // the controlling terminal, and O_CLOEXEC keeps it from programs started later.
    const int opened = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
    {
        // Saved at once, because the calls that follow may change errno.
        const int reason = errno;
        const std::string what = "cannot open " + name + ": " + std::strerror(reason);
        DeviceAccess access;
        // When deviceAccess cannot tell the owner and rights, a refused permission ends below as a
        // plain failure of kind other.
        if ((reason == EACCES || reason == EPERM) && deviceAccess(name, access))
            return failToOpen(OpenFailure::permission, what + ": " + permissionAdvice(name, access));
        if (reason == ENOENT || reason == ENXIO || reason == ENODEV || reason == EIO)
            return failToOpen(OpenFailure::wrongName, what + seePorts);
        return failToOpen(OpenFailure::other, what);
    }
    termios settings;
    // tcgetattr fails on anything that is no terminal, even if it could be opened. The text is
    // made before the close, which may change errno.
    if (tcgetattr(opened, &settings) != 0)
    {
        const std::string what = name + " is not a serial line: " + std::strerror(errno) + seePorts;
        ::close(opened);
        return failToOpen(OpenFailure::wrongName, what);
    }
    cfmakeraw(&settings);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    // Clears first, then sets 8 data bits, with one stop bit and no parity or flow control. CLOCAL
    // ignores the modem's carrier line and CREAD turns the receiver on.
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    switch (parity)
    {
    case B_NOPARITY:
        break;
    case B_ODDPARITY:
        settings.c_cflag |= PARENB | PARODD;
        settings.c_iflag |= INPCK;
        break;
    case B_EVENPARITY:
        settings.c_cflag |= PARENB;
        settings.c_iflag |= INPCK;
        break;
#ifdef CMSPAR
    case B_MARKPARITY:
        // With CMSPAR the parity bit is constant: 1 (mark) with PARODD, 0 (space) without it.
        // Where the platform lacks CMSPAR, both codes end in the default case.
        settings.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case B_SPACEPARITY:
        settings.c_cflag |= PARENB | CMSPAR;
        break;
#endif
    default:
        ::close(opened);
        return failToOpen(OpenFailure::other, "unknown parity code " + std::to_string(static_cast<int>(parity)));
    }
    // With both at zero a read returns at once with what is there, and the waiting is left to
    // poll.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(opened, TCSANOW, &settings) != 0)
    {
        const std::string what = "cannot configure " + name + ": " + std::strerror(errno);
        ::close(opened);
        return failToOpen(OpenFailure::other, what);
    }
    fd = opened;
    // Indexed by the parity code, so the enumerators must run none, odd, even, mark, space from 0.
    // Without parity, 9600 baud is noted as "9600 8N1".
    static const char* const parityLetters = "NOEMS";
    std::string note =
        "open " + name + " " + std::to_string(dwBaudRate) + " 8" + parityLetters[static_cast<int>(parity)] + "1";
    const int dtr = dtrControl(pszSession);
    if (dtr >= 0)
    {
        // The two requests change only the lines in this mask, so RTS stays as it is.
        int lines = TIOCM_DTR;
        // A pseudo-terminal has no modem lines: that is not an error.
        const bool done = ioctl(fd, dtr ? TIOCMBIS : TIOCMBIC, &lines) == 0;
        note += std::string(dtr ? ", DTR raised" : ", DTR lowered") + (done ? "" : " (no modem lines)");
    }
    traceNote(note);
    error.clear();
    openFailure = OpenFailure::none;
    return SB_OK;
}

int PosixSerialPort::close()
{
    // Closing a closed port succeeds and leaves no trace note, so open can call this every time.
    if (fd < 0)
        return SB_OK;
    ::close(fd);
    fd = -1;
    traceNote("close " + name);
    return SB_OK;
}

int PosixSerialPort::flushTx(void)
{
    if (fd < 0)
        return fail(ERR_COMMNOLINK, "the port is not open");
    // tcdrain returns once the written bytes have gone out; nothing is discarded, unlike in
    // purgeTxRx.
    return tcdrain(fd) == 0 ? SB_OK : fail(ERR_COMMNOLINK, std::string("tcdrain: ") + std::strerror(errno));
}

int PosixSerialPort::purgeTxRx(void)
{
    if (fd < 0)
        return fail(ERR_COMMNOLINK, "the port is not open");
    return tcflush(fd, TCIOFLUSH) == 0 ? SB_OK : fail(ERR_COMMNOLINK, std::string("tcflush: ") + std::strerror(errno));
}

int PosixSerialPort::bytesWaitingRx(int& nBytesWaiting)
{
    nBytesWaiting = 0;
    if (fd < 0)
        return fail(ERR_COMMNOLINK, "the port is not open");
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0)
        return fail(ERR_COMMNOLINK, std::string("FIONREAD: ") + std::strerror(errno));
    nBytesWaiting = count;
    return SB_OK;
}

int PosixSerialPort::waitForBytesRx(const int& nNumber, const int& nTimeOutMilli)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        int waiting = 0;
        if (const int result = bytesWaitingRx(waiting); result != SB_OK)
            return result;
        // Tested before the abort and the timeout, so bytes already there win, and a timeout of 0
        // makes one check. The bytes are counted, not taken; readFile fetches them.
        if (waiting >= nNumber)
            return SB_OK;
        if (aborted)
            return ERR_ABORTEDPROCESS;
        const long long left = nTimeOutMilli - millisecondsSince(start);
        if (left <= 0)
            return ERR_RXTIMEOUT;
        pollfd wait = {fd, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min(left, 10LL)));
    }
}

int PosixSerialPort::readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                              const unsigned long& dwTimeOut)
{
    // Counts the bytes stored so far, on failure too: after a timeout with 3 of 5 bytes, Red is 3
    // and those 3 are in the buffer.
    Red = 0;
    if (fd < 0)
        return fail(ERR_COMMNOLINK, "the port is not open");
    if (!lpBuf && dwTot > 0)
        return fail(ERR_POINTER, "no read buffer");
    unsigned char* buffer = static_cast<unsigned char*>(lpBuf);
    const auto start = std::chrono::steady_clock::now();
    while (Red < dwTot)
    {
        const ssize_t got = ::read(fd, buffer + Red, dwTot - Red);
        if (got > 0)
        {
            trace(linetrace::kRead, buffer + Red, static_cast<std::size_t>(got));
            Red += static_cast<unsigned long>(got);
            continue;
        }
        // A result of 0 means no data at the moment, as VMIN and VTIME are zero, so it leads to
        // waiting just like EAGAIN and EINTR.
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            return fail(ERR_COMMNOLINK, "read from " + name + ": " + std::strerror(errno));
        if (aborted)
            return ERR_ABORTEDPROCESS;
        // The limit covers the whole call, not each byte. The cast keeps the subtraction signed:
        // 1000 - 1005 gives -5 and ends the wait, where an unsigned result would be huge.
        const long long left = static_cast<long long>(dwTimeOut) - millisecondsSince(start);
        if (left <= 0)
            return ERR_RXTIMEOUT;
        pollfd wait = {fd, POLLIN, 0};
        // Nothing could be read, so a hang-up means no more data will come. Short polls, so that
        // an abort is seen soon.
        if (poll(&wait, 1, static_cast<int>(std::min(left, 20LL))) > 0 && (wait.revents & (POLLHUP | POLLERR)))
            return fail(ERR_COMMNOLINK, "the line to " + name + " was hung up");
    }
    return SB_OK;
}

int PosixSerialPort::writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote)
{
    Rote = 0;
    if (fd < 0)
        return fail(ERR_COMMNOLINK, "the port is not open");
    if (!lpBuf && dwTot > 0)
        return fail(ERR_POINTER, "no write buffer");
    const unsigned char* bytes = static_cast<const unsigned char*>(lpBuf);
    // Traced before the first write and in full, so the trace shows what was to be sent even if
    // the line takes only part of it.
    trace(linetrace::kWritten, bytes, dwTot);
    const auto start = std::chrono::steady_clock::now();
    // The caller passes no time limit for writing, so this one, in milliseconds, bounds the whole
    // buffer.
    constexpr long long writeTimeout = 2000;
    while (Rote < dwTot)
    {
        const ssize_t put = ::write(fd, bytes + Rote, dwTot - Rote);
        if (put > 0)
        {
            // The line may take only part of the data; the next write goes on behind it.
            Rote += static_cast<unsigned long>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return fail(ERR_COMMNOLINK, "write to " + name + ": " + std::strerror(errno));
        const long long left = writeTimeout - millisecondsSince(start);
        if (left <= 0)
            return fail(ERR_DATAOUT, "the line to " + name + " takes no more data");
        pollfd wait = {fd, POLLOUT, 0};
        // May wait for all the time left, since this loop does not look at aborted.
        poll(&wait, 1, static_cast<int>(left));
    }
    return SB_OK;
}
