// The one file that speaks to libphonenumber, built as a module of its own
// and loaded by NumberHome on its first lookup. Linked into the program, the
// geocoder's library (17 MB of tables, half a million relocations) cost
// every start of the window and of harvelo-cli about ten milliseconds in
// the dynamic loader, whether a home was ever asked or not.
#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {
struct Geocoder
{
    const i18n::phonenumbers::PhoneNumberUtil *util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    i18n::phonenumbers::PhoneNumberOfflineGeocoder geocoder;
    icu::Locale chinese{"zh", "CN"};
};

Geocoder &geocoder()
{
    static Geocoder instance;
    return instance;
}
} // namespace

extern "C" {

// The home of a mainland number (its digits without the country code) in
// Chinese, UTF-8, into text: its length (cut to capacity), or -1 when the
// library calls the number not valid.
__attribute__((visibility("default"))) int harvelo_geocoder_home(unsigned long long nationalNumber, char *text,
                                                                 int capacity)
{
    Geocoder &g = geocoder();
    i18n::phonenumbers::PhoneNumber number;
    number.set_country_code(86);
    number.set_national_number(nationalNumber);
    if (!g.util->IsValidNumber(number))
        return -1;
    const std::string place = g.geocoder.GetDescriptionForValidNumber(number, g.chinese);
    const int length = std::min(int(place.size()), capacity);
    std::memcpy(text, place.data(), std::size_t(length));
    return length;
}
}
