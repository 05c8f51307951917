#ifndef VORK_CONTROLLER_CLOCK_H
#define VORK_CONTROLLER_CLOCK_H

#include <string>

#include "controller/transport.h"

class TheSkyXFacadeForDriversInterface;

// The controller's clock: its time and date forms, and setting it from the host's clock.
namespace area
{
class Clock
{
public:
    explicit Clock(Transport& line) : transport(line) {}

    void setFacade(TheSkyXFacadeForDriversInterface* theSkyX) { facade = theSkyX; }
    // Learns the clock's forms and sets it when it was never set: 0, or the code of the query
    // asking whether it was set.
    int setUpOnLink();

    int getLocalTimeFormat(bool& format24h);
    int getDateFormat(bool& dayFirst);
    int checkSiteTimeDateSetOnce(bool& setOnce);
    int syncTime();
    int syncDate();
    int getStandardTime(std::string& timeText);
    int getStandardDate(std::string& dateText);

private:
    Transport& transport;
    TheSkyXFacadeForDriversInterface* facade = nullptr;
    bool timeFormat24h = false;
    bool dateFormatDayFirst = false;
    bool siteTimeDateSetOnce = false;
    std::string standardTime;
    std::string standardDate;
};

} // namespace area

#endif
