# Simulated 1080p rolling-shutter sensor (2 MP, 25/30 fps) behind a 4.7-94 mm motorised zoom lens.
# Exposure times are in microseconds; the longest exposure comes first, as the ISP lists them.

# Four channels with this same sensor: the library's tests drive channels 1 to 4 of one
# process. A sample camera's own profile describes exactly the channels it has.
channels 4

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
