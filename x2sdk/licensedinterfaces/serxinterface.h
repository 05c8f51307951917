/*
 * Abstract serial port with calls to open, wait, read, write and purge, and a small built-in flag
 * that asks for a wait to be cut short.
 */
#ifndef X2SDK_SERXINTERFACE_H
#define X2SDK_SERXINTERFACE_H

#define SerXInterface_Name "com.bisque.TheSkyX.staticlibs.serx.SerXInterface/1.0"

class SerXInterface
{
public:
    enum Parity
    {
        B_NOPARITY,
        B_ODDPARITY,
        B_EVENPARITY,
        B_MARKPARITY,
        B_SPACEPARITY
    };

    SerXInterface() : timeoutAbortRequested(false) {}
    virtual ~SerXInterface() {}

    virtual int open(const char* pszPort, const unsigned long& dwBaudRate = 9600, const Parity& parity = B_NOPARITY,
                     const char* pszSession = 0) = 0;
    virtual int close() = 0;
    virtual bool isConnected(void) const = 0;
    virtual int flushTx(void) = 0;
    virtual int purgeTxRx(void) = 0;
    virtual int waitForBytesRx(const int& nNumber, const int& nTimeOutMilli) = 0;
    /* Red reports the count read apart from the result code, so compare it with dwTot before using
       the buffer. */
    virtual int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                         const unsigned long& dwTimeOut = 1000) = 0;
    virtual int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) = 0;
    virtual int bytesWaitingRx(int& nBytesWaiting) = 0;

    /* Just sets the flag; a wait ends early only if its code polls didAbortTimeout. The flag stays
       set until setAbortTimeout(false) clears it. */
    virtual void abortTimeout() { timeoutAbortRequested = true; }
    virtual bool didAbortTimeout() const { return timeoutAbortRequested; }
    virtual void setAbortTimeout(const bool& bYes) { timeoutAbortRequested = bYes; }

private:
    bool timeoutAbortRequested;
};

#endif
