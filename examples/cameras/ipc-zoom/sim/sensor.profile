# Simulated 1080p rolling-shutter sensor (2 MP, 25/30 fps) behind a 4.7-94 mm motorised zoom lens.
# Exposure times are in microseconds; the longest exposure comes first, as the ISP lists them.

version SIMSENSOR-1080P ISP V3.2.1 build 20240315

# Commands whose allowed values depend on this sensor, in the order the ISP reports them.
commands 49 50 51 55 56 82 1537 2368 2369 768

# Longest exposure the day auto-exposure may use: 1/25 s down to 1/100000 s.
list 49 default 40000 items 40000 33333 20000 16667 10000 8333 6667 5000 4000 3333 2500 2000 1000 500 250 200 125 100 50 40 20 10
# Exposure time of the fixed-shutter mode.
list 50 default 20000 items 40000 33333 20000 16667 10000 8333 5000 4000 2000 1000 500 250 125 100 50 10
# Shortest exposure the day auto-exposure may use.
list 51 default 10 items 1000 500 250 200 125 100 50 40 20 10
# Shortest and longest exposure at night; the night range reaches into slow shutter.
list 55 default 100 items 1000 500 250 125 100 50 20 10
list 56 default 66667 items 200000 100000 66667 50000 40000 33333 20000
# Iris opening of the P-iris lens, in 1/256 steps of the full aperture.
range 82 default 1024 min 256 max 25600
# Nearest distance the autofocus searches, in centimetres.
list 1537 default 300 items 10 30 50 150 300 600 1000
# Wide dynamic range: off, digital, line-interleaved HDR.
list 2368 default 0 items 0 1 2
range 2369 default 50 min 0 max 100
# White balance: auto, indoor, outdoor, fluorescent, sodium lamp, manual.
list 768 default 0 items 0 1 2 3 4 5

# What gets answer before anything was set.
value 16 0
value 34 50
value 65 60
value 66 0
value 112 0
value 113 50
value 128 0
value 130 50
value 144 0
value 145 30
value 146 60
value 147 5
value 149 18
value 150 0
value 151 6
value 152 0
value 153 0
value 154 5
value 160 0
value 161 0
value 168 0
value 169 0
value 224 0
value 1536 0
value 1552 1000
value 1568 16384
value 1606 0
value 1607 41
value 2304 1
value 2305 0
value 2306 50
value 2307 50
value 2308 1
value 2309 0
value 2312 50
value 2313 50
value 2321 50
value 2337 50
value 2353 50
value 2384 0
value 2385 0
value 2400 0
value 2401 50
value 2528 0

# Motorised axes: zoom 1x to 16x, focus over its mechanical travel.
axis 1568 up 1569 down 1570 step 512 min 16384 max 31424
axis 1552 up 1554 down 1553 step 25 min 0 max 3000

# Result word of the sensor self-check: 1 means the sensor answered as expected.
sensor_check 1
