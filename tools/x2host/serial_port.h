#ifndef X2HOST_SERIAL_PORT_H
#define X2HOST_SERIAL_PORT_H

#include <atomic>
#include <cstdio>
#include <string>

#include "licensedinterfaces/serxinterface.h"

// A POSIX serial line (termios), non-blocking underneath; timeouts are waited out with poll.
class PosixSerialPort : public SerXInterface
{
public:
    // The trace goes to standard error unless another open file is given.
    explicit PosixSerialPort(bool trace, std::FILE* traceFile = stderr) : traceBytes(trace), traceOut(traceFile) {}
    ~PosixSerialPort() override;

    int open(const char* pszPort, const unsigned long& dwBaudRate = 9600, const Parity& parity = B_NOPARITY,
             const char* pszSession = 0) override;
    int close() override;
    bool isConnected(void) const override { return fd >= 0; }
    int flushTx(void) override;
    int purgeTxRx(void) override;
    int waitForBytesRx(const int& nNumber, const int& nTimeOutMilli) override;
    int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                 const unsigned long& dwTimeOut = 1000) override;
    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override;
    int bytesWaitingRx(int& nBytesWaiting) override;
    // Another thread may abort a wait for the line (a host cancelling an abortable link): the wait
    // in progress and every later one end at once with ERR_ABORTEDPROCESS until the flag is cleared.
    void abortTimeout() override { aborted = true; }
    bool didAbortTimeout() const override { return aborted; }
    void setAbortTimeout(const bool& bYes) override { aborted = bYes; }

    // Why the last failing call failed, in words.
    const std::string& lastError() const { return error; }
    enum class OpenFailure
    {
        none,
        // The name leads to no serial line: no such device, no hardware behind it, not a terminal.
        wrongName,
        // Another program has the line open.
        held,
        permission,
        other
    };
    OpenFailure lastOpenFailure() const { return openFailure; }
    const std::string& portName() const { return name; }

private:
    int fail(int code, const std::string& what);
    int failToOpen(OpenFailure why, const std::string& what);
    void trace(const char* direction, const unsigned char* bytes, std::size_t count) const;
    void traceNote(const std::string& note) const;

    int fd = -1;
    bool traceBytes;
    std::FILE* traceOut;
    std::string name;
    std::string error;
    OpenFailure openFailure = OpenFailure::none;
    std::atomic<bool> aborted{false};
};

#endif
