#ifndef VORK_CONTROLLER_SEXAGESIMAL_H
#define VORK_CONTROLLER_SEXAGESIMAL_H

#include <string>

// Hours and degrees in the controller's "HH:MM:SS" texts.
namespace codec
{
// "HH:MM:SS.s".
void convertRaToHHMMSSt(double ra, std::string& text);
// "DD:MM:SS" of the angle's size; its sign goes to sign.
void convertDecDegToDDMMSS(double degrees, std::string& text, char& sign);
// 0, or a VorkResult saying why the text holds no hours or degrees.
int convertHHMMSStToRa(std::string text, double& ra);
int convertDDMMSSToDecDeg(std::string text, double& degrees);
} // namespace codec

#endif
