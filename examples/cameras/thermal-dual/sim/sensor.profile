# The sample bi-spectral camera: channel 1 a 1080p visible sensor behind a motorised zoom lens
# with infrared lamps, channel 2 a 384x288 thermal core behind a fixed lens.

# Exposure times are in microseconds; the longest exposure comes first, as the ISP lists them.

version SIMSENSOR-DUAL 1080P V2.0.4 20240602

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

# Day/night control: automatic, forced day, forced night, timed; thresholds on the measured
# light level (0 to 100), switching delay in seconds, sensitivity, and the timed switch times.
list 144 default 0 items 0 1 2 3
range 145 default 30 min 0 max 100
range 146 default 60 min 0 max 100
range 147 default 5 min 0 max 120
range 154 default 5 min 1 max 10
range 149 default 18 min 0 max 23
range 150 default 0 min 0 max 59
range 151 default 6 min 0 max 23
range 152 default 0 min 0 max 59
# Infrared (160) and white light (168): off, on. Switched on, a lamp lights at night while the
# light type (224) is one of those listed, and raises the measured level.
list 160 default 0 items 0 1
list 168 default 0 items 0 1
illuminator 160 level 25 types 0 2
illuminator 168 level 35 types 1

# Motorised axes: zoom 1x to 16x in 5 s end to end, focus over its mechanical travel in 3 s,
# and the P-iris. The autofocus run settles on the sharp position 2 s after it is started.
axis 1568 up 1569 down 1570 step 512 min 16384 max 31424 speed 3008
axis 1552 up 1554 down 1553 step 25 min 0 max 3000 speed 1000
axis 82 up 83 down 84 step 256 min 256 max 25600 speed 12800
autofocus 1539 axis 1552 sharp 1500 delay 2

# Every other command the pipeline takes; none has a range of its own, so any value is kept.
accept 16 34 50 51 52 57 65 66 80 81 85 96 112 113 128 129 130 155 161 162 163 164 165 166 167 169 170 171 172 176
accept 770 771 772 773 1536 1538 1571 1584 1616 2048 2064 2304 2305 2306 2307 2308 2309 2312 2313 2321 2337 2353
accept 2384 2385 2400 2401 2416 2417 2432 2433 2434 2435 2436 2437 2438 2439 2464 2512 2528 2560
accept 8201 8202 8203 8204 8205 8206 8207 8208 8209 8211 8212 8217 8231 8240
accept 178 225 1632 1648

# Result word of the sensor self-check: 1 means the sensor answered as expected.
sensor_check 1

# Light of a clear day at the camera's site, in lux (linear between the points, across midnight
# from the last to the first); the sensor measures 0 to 100 on a log scale up to 10000 lux.
light_scale 10000
light 00:00 0
light 05:00 0
light 05:30 2
light 06:00 20
light 06:30 200
light 07:00 2000
light 08:00 10000
light 12:00 50000
light 16:00 10000
light 17:00 2000
light 17:30 200
light 18:00 20
light 18:30 2
light 19:00 0
# A sky with clouds passing: up to 60 % of the light taken, a new cover every 10 minutes.
clouds seed 20240602 depth 60 period 600

# ---------------------------------------------------------------------------------------------
# Channel 2: a 384x288 uncooled thermal core behind a fixed athermal lens. No shutter times, no
# iris, no day/night switch and no lens axes: the commands of the visible sensor are unknown to it.
channel 2
version SIMSENSOR-TH384 CORE V1.3.0 20240602
commands 8202 8208 8204
# Detail enhancement: off, auto, manual; its type; flat-field correction: automatic, manual.
list 8202 default 1 items 0 1 2
list 8208 default 0 items 0 1
list 8204 default 0 items 0 1
# Flat-field correction every N minutes, or at a temperature change of N tenths of a degree.
range 8203 default 10 min 1 max 60
range 8209 default 5 min 1 max 50
range 8240 default 50 min 0 max 100
range 8205 default 50 min 0 max 100
range 8206 default 50 min 0 max 100
range 8211 default 0 min 0 max 100
range 34 default 50 min 0 max 100
range 2353 default 50 min 0 max 100
# Colour palette, mirror, digital zoom, temperature strip, noise reduction.
value 8201 0
value 2384 0
value 1584 0
value 8217 0
value 2304 1
value 2306 50
value 2308 1
value 2312 50
value 1607 38
accept 8212 8231 2385
sensor_check 1
