/*
 * Wraps the host's serial port and writes a trace line for each open, close, read and write that
 * passes through, handing the wrapped port's results back unchanged. All lines go through record,
 * which does nothing while no trace file is open, so tracing never decides whether a call reaches
 * the port.
 */
#include "plugin/traced_serial_port.h"

#include <algorithm>
#include <utility>

TracedSerialPort::TracedSerialPort(SerXInterface& port, std::string path, std::string previousPath,
                                   TraceFile::FirstLine firstLine, LoggerInterface* logger, std::uintmax_t boundBytes)
    : port(port), trace(std::move(path), std::move(previousPath), std::move(firstLine), boundBytes), logger(logger)
{
}

void TracedSerialPort::record(const char* direction, const std::string& text)
{
    if (!trace.isOpen())
        return;
    // The logger may be null; the reason is then still kept in writeError, where failure() finds
    // it.
    if (!trace.write(linetrace::line(direction, text), writeError) && logger)
        logger->out(("VORK trace: " + writeError + "; the trace stops here, the driver goes on without it").c_str());
}

int TracedSerialPort::open(const char* pszPort, const unsigned long& dwBaudRate, const Parity& parity,
                           const char* pszSession)
{
    const int result = port.open(pszPort, dwBaudRate, parity, pszSession);
    std::string text = std::string("open ") + (pszPort ? pszPort : "") + " " + std::to_string(dwBaudRate) + " baud";
    if (pszSession)
        text += std::string(" ") + pszSession;
    if (result != 0)
        text += ": error " + std::to_string(result);
    note(text);
    return result;
}

int TracedSerialPort::close()
{
    const int result = port.close();
    note("close");
    return result;
}

int TracedSerialPort::readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                               const unsigned long& dwTimeOut)
{
    const int result = port.readFile(lpBuf, dwTot, Red, dwTimeOut);
    // A port may claim more than it was asked for: only the buffer's bytes are the reply's.
    const unsigned long received = std::min(Red, dwTot);
    // Red goes back to the caller unclipped: asked for 10 with 74 claimed, 10 bytes are traced.
    if (lpBuf && received > 0)
        record(linetrace::kRead, linetrace::text(static_cast<const unsigned char*>(lpBuf), received));
    return result;
}

int TracedSerialPort::writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote)
{
    // Recorded before the write, so a command precedes its reply in the trace and appears even if
    // the port fails.
    if (lpBuf && dwTot > 0)
        record(linetrace::kWritten, linetrace::text(static_cast<const unsigned char*>(lpBuf), dwTot));
    return port.writeFile(lpBuf, dwTot, Rote);
}
