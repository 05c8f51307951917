/*
 * Abstract view of a serial port's settings. Port name, baud rate and parity must be implemented,
 * while data bits, stop bits and flow control come with fixed defaults.
 */
#ifndef X2SDK_SERIALPORTPARAMS2INTERFACE_H
#define X2SDK_SERIALPORTPARAMS2INTERFACE_H

#include "../../licensedinterfaces/serxinterface.h"

#define SerialPortParams2Interface_Name "com.bisque.TheSkyX.SerialPortParams2Interface/1.0"

class BasicStringInterface;

class SerialPortParams2Interface
{
public:
    virtual ~SerialPortParams2Interface() {}

    virtual void portName(BasicStringInterface& str) const = 0;
    virtual void setPortName(const char* szPort) = 0;
    virtual unsigned int baudRate() const = 0;
    virtual void setBaudRate(unsigned int) = 0;
    virtual bool isBaudRateFixed() const = 0;
    virtual SerXInterface::Parity parity() const = 0;
    virtual void setParity(const SerXInterface::Parity& parity) = 0;
    virtual bool isParityFixed() const = 0;

    /* From here on the defaults agree with each other: the getter returns a constant, the setter
       discards its argument and the fixed query says true. A driver that makes one of these
       adjustable must override its three functions together. */
    virtual int dataBits() const { return 8; }
    virtual void setDataBits(const int&) {}
    virtual bool isDataBitsFixed() { return true; }
    virtual int stopBits() const { return 1; }
    virtual void setStopBits(const int&) {}
    virtual bool isStopBitsFixed() { return true; }
    virtual int flowControl() const { return 0; }
    virtual void setFlowControl(const int&) {}
    virtual bool isFlowControlFixed() { return true; }
};

#endif
