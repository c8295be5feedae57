// The one file that speaks to libphonenumber, built as a module of its own
// and loaded by NumberHome on its first lookup. Linked into the program, the
// geocoder's library (17 MB of tables, half a million relocations) cost
// every start of the window and of harvelo-cli about ten milliseconds in
// the dynamic loader, whether a home was ever asked or not.
#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonemetadata.pb.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// The library's compiled-in metadata (its metadata.h, which Debian does not
// install): the serialized collection of every region's descriptions.
namespace i18n::phonenumbers {
int metadata_size();
const void *metadata_get();
} // namespace i18n::phonenumbers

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

// The patterns that decide whether an 11-digit mainland number is a mobile
// number, as the library's metadata for CN holds them, UTF-8 into text, one
// a line: "general", "mobile" or "ahead" (a type the library ranks before
// mobile: premium rate, toll free, shared cost, VoIP, personal, pager, UAN,
// voicemail), a tab, the possible lengths joined by commas, a tab, the
// national number pattern. Returns the length of the whole text (nothing
// is written when it exceeds capacity), or -1 when the metadata cannot be
// read.
__attribute__((visibility("default"))) int harvelo_mobile_patterns(char *text, int capacity)
{
    using namespace i18n::phonenumbers;
    PhoneMetadataCollection collection;
    if (!collection.ParseFromArray(metadata_get(), metadata_size()))
        return -1;
    for (const PhoneMetadata &region : collection.metadata()) {
        if (region.id() != "CN")
            continue;
        std::string out;
        const auto add = [&out](const char *role, const PhoneNumberDesc &desc) {
            if (!desc.has_national_number_pattern())
                return;
            out += role;
            out += '\t';
            for (int i = 0; i < desc.possible_length_size(); ++i) {
                if (i)
                    out += ',';
                out += std::to_string(desc.possible_length(i));
            }
            out += '\t';
            out += desc.national_number_pattern();
            out += '\n';
        };
        add("general", region.general_desc());
        for (const PhoneNumberDesc *ahead : {&region.premium_rate(), &region.toll_free(), &region.shared_cost(),
                                             &region.voip(), &region.personal_number(), &region.pager(),
                                             &region.uan(), &region.voicemail()})
            add("ahead", *ahead);
        add("mobile", region.mobile());
        if (int(out.size()) <= capacity)
            std::memcpy(text, out.data(), out.size());
        return int(out.size());
    }
    return -1;
}
}
