/*
 * Declares the site access, whose calls return VORK_OK or a failure code and deliver what they
 * read through reference parameters.
 */
#ifndef VORK_CONTROLLER_SITE_H
#define VORK_CONTROLLER_SITE_H

#include <string>

#include "controller/transport.h"

// The controller's site in use: its name, and its longitude, latitude and time zone.
namespace area
{
class Site
{
public:
    explicit Site(Transport& line) : transport(line) {}

    int getSiteName(std::string& name);
    int getUsingSiteNumber(int& number);
    int getUsingSiteName(int number, std::string& name);
    int setSiteData(double longitude, double latitude, double timeZone);
    int setSiteLongitude(int number, std::string longitudeText);
    int setSiteLatitude(int number, std::string latitudeText);
    int setSiteTimezone(int number, std::string timeZoneText);
    int getSiteData(std::string& longitudeText, std::string& latitudeText, std::string& timeZoneText);
    int getSiteLongitude(int number, std::string& longitudeText);
    int getSiteLatitude(int number, std::string& latitudeText);
    int getSiteTZ(int number, std::string& timeZoneText);

private:
    // Held by reference, so the transport must outlive this object.
    Transport& transport;
    // Meaningful only once siteNumberKnown is true; the initial 0 was not read from the
    // controller.
    int siteNumber = 0;
    // Set by the first site number read successfully; a later failed read does not clear it.
    bool siteNumberKnown = false;
};

} // namespace area

#endif
