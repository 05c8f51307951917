#ifndef VORK_PLUGIN_TRACED_SERIAL_PORT_H
#define VORK_PLUGIN_TRACED_SERIAL_PORT_H

#include <string>

#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/serxinterface.h"

#include "controller/line_trace.h"

// The host's serial port, with every byte written and read, every open and close, and the notes
// given written to a trace file. A file that fails is named once in the host's log; the port then
// goes on untraced.
class TracedSerialPort : public SerXInterface
{
public:
    TracedSerialPort(SerXInterface& port, std::string path, std::string previousPath, TraceFile::FirstLine firstLine,
                     LoggerInterface* logger, std::uintmax_t boundBytes = TraceFile::kBoundBytes);

    // False, with the reason, when the trace file cannot be started.
    bool start(std::string& error) { return trace.open(error); }
    bool isTracing() const { return trace.isOpen(); }
    // Why the trace stopped, or empty.
    const std::string& failure() const { return writeError; }
    void note(const std::string& text) { record(linetrace::kNote, text); }

    int open(const char* pszPort, const unsigned long& dwBaudRate = 9600, const Parity& parity = B_NOPARITY,
             const char* pszSession = 0) override;
    int close() override;
    bool isConnected(void) const override { return port.isConnected(); }
    int flushTx(void) override { return port.flushTx(); }
    int purgeTxRx(void) override { return port.purgeTxRx(); }
    int waitForBytesRx(const int& nNumber, const int& nTimeOutMilli) override
    {
        return port.waitForBytesRx(nNumber, nTimeOutMilli);
    }
    int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                 const unsigned long& dwTimeOut = 1000) override;
    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override;
    int bytesWaitingRx(int& nBytesWaiting) override { return port.bytesWaitingRx(nBytesWaiting); }
    void abortTimeout() override { port.abortTimeout(); }
    bool didAbortTimeout() const override { return port.didAbortTimeout(); }
    void setAbortTimeout(const bool& bYes) override { port.setAbortTimeout(bYes); }

private:
    void record(const char* direction, const std::string& text);

    SerXInterface& port;
    TraceFile trace;
    LoggerInterface* logger;
    std::string writeError;
};

#endif
