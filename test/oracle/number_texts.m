## T = number_texts (): fixed texts of numbers, written by hand from the
## rules and not by any program: the first of 15, 16, 17 significant
## digits (singles: 6, 7, 8, 9) that reads back to the same value, as %g
## lays it out, with the exponent's plus sign and leading zeros dropped.
## Each row is a value, its text and what the case is about.

function t = number_texts ()
  t = {
    ## doubles
    0.1,                      "0.1",                      "15 digits suffice"
    1/3,                      "0.3333333333333333",       "16 digits"
    2/3,                      "0.6666666666666666",       "16 digits, rounded down"
    0.1 + 0.2,                "0.30000000000000004",      "17 digits"
    pi,                       "3.141592653589793",        "16 digits"
    -1.5,                     "-1.5",                     "negative"
    123.5,                    "123.5",                    "no exponent"
    0,                        "0",                        "zero"
    -0,                       "-0",                       "negative zero"
    100000,                   "100000",                   "integer, no exponent"
    123456789012345,          "123456789012345",          "15-digit integer"
    1234567890123456,         "1234567890123456",         "16-digit integer"
    1e15,                     "1e15",                     "exponent from 15 places"
    1e16,                     "1e16",                     "exponent"
    1e21,                     "1e21",                     "exponent without plus"
    1e23,                     "1e23",                     "15 digits read back as 1e23"
    123456789012345680000,    "1.2345678901234568e20",    "17 digits with exponent"
    1e100,                    "1e100",                    "three-digit exponent"
    1e308,                    "1e308",                    "three-digit exponent"
    0.0001,                   "0.0001",                   "no exponent down to 1e-4"
    2^-10,                    "0.0009765625",             "no exponent, leading zeros"
    1e-5,                     "1e-5",                     "exponent below 1e-4"
    1e-7,                     "1e-7",                     "exponent without leading zero"
    1e-100,                   "1e-100",                   "negative three-digit exponent"
    2^53 - 1,                 "9007199254740991",         "2^53 - 1"
    2^53,                     "9007199254740992",         "2^53"
    2^53 + 2,                 "9007199254740994",         "2^53 + 2"
    2^54,                     "18014398509481984",        "2^54, 17 digits without exponent"
    2^63,                     "9.223372036854776e18",     "2^63"
    2^-1017,                  "7.1202363472230444e-307",  "power of two: 16 digits do not read back"
    realmax,                  "1.7976931348623157e308",   "largest double"
    realmin,                  "2.2250738585072014e-308",  "smallest normal double"
    realmin - 2^-1074,        "2.225073858507201e-308",   "largest subnormal double"
    2^-1074,                  "4.94065645841247e-324",    "smallest subnormal double"
    3 * 2^-1022,              "6.675221575521604e-308",   "normal near the bottom"
    ## singles
    single(0.1),              "0.1",                      "single, 6 digits suffice"
    single(1/3),              "0.33333334",               "single, 8 digits"
    single(pi),               "3.1415927",                "single, 8 digits"
    single(-0),               "-0",                       "single negative zero"
    single(100000),           "100000",                   "single integer"
    single(123456),           "123456",                   "single, 6-digit integer"
    single(1234567),          "1234567",                  "single, 7-digit integer"
    single(1e6),              "1e6",                      "single, exponent from 6 places"
    single(16777216),         "16777216",                 "single 2^24, 8 digits"
    single(16777218),         "16777218",                 "single 2^24 + 2"
    single(1e10),             "1e10",                     "single with exponent"
    realmax("single"),        "3.4028235e38",             "largest single"
    realmin("single"),        "1.1754944e-38",            "smallest normal single"
    single(2^-149),           "1.4013e-45",               "smallest subnormal single"
  };
endfunction
