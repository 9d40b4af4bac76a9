/*
 * Writes the UTC offset of a period as decimal text into a request header.
 */
#include "core/network/common_request.h"

#include "core/utils/device_utils.h"

CommonRequest &CommonRequest::timeZone(int year, int month)
{
    return header(kTimeZoneHeader, QString::number(DeviceUtils::getTimeZoneOffsetInSec(year, month)));
}
