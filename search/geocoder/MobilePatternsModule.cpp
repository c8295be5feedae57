// The mobile ranges' side of libphonenumber, a module of its own beside the
// geocoder's (search/geocoder/GeocoderModule.cpp) and loaded by
// MobileRanges on first use: the complete recognition needs the library's
// metadata for CN only, not the geocoder's 17 MB of places, which would
// cost every run of it twenty megabytes and ten milliseconds of loading.
#include <phonenumbers/phonemetadata.pb.h>

#include <cstring>
#include <string>

// The library's compiled-in metadata (its metadata.h, which Debian does not
// install): the serialized collection of every region's descriptions.
namespace i18n::phonenumbers {
int metadata_size();
const void *metadata_get();
} // namespace i18n::phonenumbers

extern "C" {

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
