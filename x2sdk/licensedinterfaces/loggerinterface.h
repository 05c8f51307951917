/*
 * Abstract log sink that takes lines of text and, separately, updated counts of packets, retries
 * and failures.
 */
#ifndef X2SDK_LOGGERINTERFACE_H
#define X2SDK_LOGGERINTERFACE_H

#define LoggerInterface_Name "com.bisque.TheSkyX.Components.LoggerInterface/1.0"

class LoggerInterface
{
public:
    virtual ~LoggerInterface() {}

    virtual int out(const char* szLogThis) = 0;
    virtual void packetsRetriesFailuresChanged(const int& p, const int& r, const int& f) = 0;
};

#endif
