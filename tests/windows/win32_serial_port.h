#ifndef VORK_TESTS_WINDOWS_WIN32_SERIAL_PORT_H
#define VORK_TESTS_WINDOWS_WIN32_SERIAL_PORT_H

#include <atomic>
#include <string>

#include "licensedinterfaces/serxinterface.h"

// A Win32 COM port ("COM7" or "\\.\COM7"). Bytes that arrive while a caller waits for them are
// kept for the next read, so every wait blocks in the system instead of polling.
class Win32SerialPort : public SerXInterface
{
public:
    Win32SerialPort() = default;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;
    ~Win32SerialPort() override;

    int open(const char* pszPort, const unsigned long& dwBaudRate = 9600, const Parity& parity = B_NOPARITY,
             const char* pszSession = 0) override;
    int close() override;
    bool isConnected(void) const override { return handle != nullptr; }
    int flushTx(void) override;
    int purgeTxRx(void) override;
    int waitForBytesRx(const int& nNumber, const int& nTimeOutMilli) override;
    int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                 const unsigned long& dwTimeOut = 1000) override;
    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override;
    int bytesWaitingRx(int& nBytesWaiting) override;
    // Another thread may abort a wait: it ends within one slice with ERR_ABORTEDPROCESS, and so
    // does every later one until the flag is cleared.
    void abortTimeout() override { aborted = true; }
    bool didAbortTimeout() const override { return aborted; }
    void setAbortTimeout(const bool& bYes) override { aborted = bYes; }

    // Why the last failing call failed, in words.
    const std::string& lastError() const { return error; }
    // Successful writes since the port was made; the driver writes one command each.
    long writes() const { return writeCount; }
    // The speed of the last open.
    unsigned long openedBaudRate() const { return baudRate; }

private:
    int fail(int code, const std::string& what);
    // Appends to readAhead what the port holds, waiting up to timeoutMs for a first byte when it
    // holds nothing.
    int receive(unsigned long timeoutMs);
    int queuedBytes(unsigned long& count);
    bool setReadTimeouts(unsigned long interval, unsigned long multiplier, unsigned long constant);

    void* handle = nullptr;
    std::string name;
    std::string readAhead;
    std::string error;
    std::atomic<bool> aborted{false};
    long writeCount = 0;
    unsigned long baudRate = 0;
};

#endif
