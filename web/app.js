// The image-settings page: draws the adapted style's tabs and controls and talks to the JSON API
// of sensorctl serve. Texts from the style are only ever set as text, never as markup.
"use strict";

const state = {
  style: null, values: {}, status: null, activeTab: -1, unsaved: false, setsAnswered: 0,
  // Per control: the value waiting to be sent and whether its request is in flight.
  queues: new Map(),
  inFlight: 0,
};
// The status line follows the sensor thread's scheme switches at this pace.
const STATUS_POLL_MS = 2000;
// A slider with more steps than this gets a number field and step buttons beside it: a pointer
// cannot pick one value of thousands.
const WIDE_RANGE_STEPS = 200;
// Press-and-hold of a step button: the first repeat after HOLD_DELAY_MS, then every HOLD_REPEAT_MS.
const HOLD_DELAY_MS = 400;
const HOLD_REPEAT_MS = 120;
// A held step doubles every HOLD_DOUBLING repeats, up to a HOLD_TRAVEL_STEPS-th of the range: the
// zoom crosses its 15,000 positions in a few seconds and a short press still moves one step.
const HOLD_DOUBLING = 5;
const HOLD_TRAVEL_STEPS = 50;

// Units of the values, by key; a 0 to 100 slider without one is a percentage of its range.
const UNITS = {
  147: "s", 8001: "h", 8002: "min", 8003: "h", 8004: "min",
  149: "h", 150: "min", 151: "h", 152: "min",
};
// Choices whose labels are bare numbers of a unit (shutter times in seconds).
const CHOICE_UNITS = { 49: "s", 50: "s", 51: "s", 55: "s", 56: "s" };

// Controls that the value of another control makes irrelevant, with the reason shown.
const NOT_APPLICABLE = [
  { keys: [49, 51, 65], on: 16, values: [1], reason: "not used while Exposure mode is Manual" },
  { keys: [50, 66], on: 16, values: [0], reason: "used only while Exposure mode is Manual" },
  { keys: [170, 171, 172, 173, 174], on: 224, values: [0], reason: "not used while Light type is Infrared" },
  { keys: [160, 161, 162, 163, 164, 165, 166, 167], on: 224, values: [1], reason: "not used while Light type is White light" },
];

// Hour and minute controls shown together as one 24-hour time field.
const TIME_PAIRS = [
  { hour: 8001, minute: 8002, label: "Start time" },
  { hour: 8003, minute: 8004, label: "End time" },
  { hour: 149, minute: 150, label: "Night from" },
  { hour: 151, minute: 152, label: "Day from" },
];

// Rules between two values, checked before a value is sent. Each returns the refusal or null.
const CROSS_RULES = [
  {
    keys: [145, 146],
    check: (v) => v[145] < v[146] ? null :
      "the day to night threshold (" + v[145] + ") must be below the night to day threshold (" + v[146] +
      "), or the camera would switch back and forth",
  },
  {
    keys: [8001, 8002],
    check: (v) => v[8001] < 24 || v[8002] === 0 ? null : "the schedule's start is past 24:00",
  },
  {
    keys: [8003, 8004],
    check: (v) => v[8003] < 24 || v[8004] === 0 ? null : "the schedule's end is past 24:00",
  },
];

// The controls whose effect the simulated picture shows.
const PICTURE_KEYS = [34, 2353, 2337, 2321, 2384];
// Mirror choices: 1 horizontal, 2 vertical, 3 both.
const MIRROR_SCALE = { 0: [1, 1], 1: [-1, 1], 2: [1, -1], 3: [-1, -1] };
// The infrared lamp lights the night in grey unless it is off (160: 2) or the light is white (224: 1).
const INFRARED_OFF = 2;
const WHITE_LIGHT = 1;
// The figure travels into the panel of the tab that shows it.
const PICTURE = document.getElementById("picture");
// The plot of the simulated day goes on the tab of the day/night thresholds.
const DAY_PLOT = document.getElementById("dayplot");
const DAY_PLOT_KEYS = [145, 146];
// One request for the plot at a time; a change while it is drawn asks for it again, and the
// answer it overtook is not shown.
const dayPlot = { busy: false, again: false, draws: 0 };
// The lens tab offers a one-push autofocus where the channel has a motorised lens.
const LENS_TAB = "lens";
const AUTOFOCUS_ONCE = 1539;

function el(tag, attrs, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs || {})) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// Requests in flight are counted on the body, so a test can wait until the page is idle.
function trackFlight(delta) {
  state.inFlight += delta;
  document.body.dataset.inflight = String(state.inFlight);
}

async function api(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  trackFlight(1);
  try {
    const response = await fetch(path, options);
    let data = {};
    try { data = await response.json(); } catch (e) { data = { error: "no JSON answer" }; }
    return { ok: response.ok, status: response.status, data };
  } catch (e) {
    return { ok: false, status: 0, data: { error: "no answer from the server" } };
  } finally {
    trackFlight(-1);
  }
}

// The live region: every answer and refusal is read out from here.
function say(text, isError) {
  const message = document.getElementById("message");
  message.textContent = text;
  message.className = "message" + (isError ? " error" : "");
}

function showUnsaved(unsaved) {
  state.unsaved = unsaved;
  document.getElementById("unsaved").hidden = !unsaved;
}

// After a set the server says whether the table still differs from the file: a value moved
// back to the saved one leaves nothing to save.
function showUnsavedAfterSet(answer) {
  state.setsAnswered++;
  showUnsaved(typeof answer.data.unsaved === "boolean" ? answer.data.unsaved : true);
}

function factoryCurrent() {
  return state.status !== null && state.status.scheme === state.status.schemes;
}

function schemeLabel(index, schemes) {
  return index === schemes ? "Factory values (read-only)" : "Scheme " + index;
}

function showStatus(status) {
  const wasFactory = factoryCurrent();
  state.status = status;
  const clock = status.clock === null ? "real clock" : "clock " + status.clock;
  document.getElementById("title").textContent =
    "Image settings: channel " + status.channel + (status.thermal ? " (thermal)" : "");
  document.getElementById("status").textContent =
    (status.night ? "Night, " + lightText() : "Day") + " | " + schemeLabel(status.scheme, status.schemes) +
    " | scheme chosen " + (status.mode === 1 ? "by the camera, " + status.rule : "by the host") + " | " + clock;
  const scene = status.scene;
  const held = status.daynight === "scene" ? "" : " (held at " + status.daynight + ")";
  document.getElementById("scene").textContent = scene === null ? "" :
    "the sensor sees " + Math.round(scene.lux) + " lux (level " + Math.round(scene.level) + "): " +
    (status.night ? "night" : "day") + held;
  document.getElementById("daynight").value = status.daynight;
  // The light and clock fields show what the sensor sees while they follow the curve and the
  // real clock, so they never hold a value nothing uses.
  const lux = document.getElementById("lux");
  const seenLux = status.lux !== null ? status.lux : scene !== null ? Math.round(scene.lux) : null;
  if (seenLux !== null) follow(lux, String(seenLux));
  const scheme = document.getElementById("scheme");
  if (scheme.options.length !== status.schemes + 1) {
    scheme.textContent = "";
    for (let i = 0; i <= status.schemes; i++)
      scheme.appendChild(el("option", { value: String(i) }, schemeLabel(i, status.schemes)));
  }
  scheme.value = String(status.scheme);
  document.getElementById("mode").value = String(status.mode);
  const clockField = document.getElementById("clock-time");
  const seenClock = status.clock !== null ? status.clock : scene !== null ? clockOf(scene.second) : null;
  if (seenClock !== null) follow(clockField, seenClock);
  if (status.unsaved !== undefined) showUnsaved(status.unsaved);
  document.getElementById("flush").disabled = factoryCurrent();
  document.getElementById("last").disabled = factoryCurrent();
  if (state.style && wasFactory !== factoryCurrent()) drawPanel();
  else if (state.style && !PICTURE.hidden) drawPicture();
}

// Which lamp lights the night, as the light settings choose it.
function lightText() {
  const type = shownValue(224, 0);
  if (type === WHITE_LIGHT) return shownValue(170, 0) === INFRARED_OFF ? "white light off" : "white light on";
  if (type === 0) return shownValue(160, 0) === INFRARED_OFF ? "infrared light off" : "infrared light on";
  return "smart light";
}

// Puts what the sensor sees into a field, unless the user is in it or has typed into it since
// the page last wrote it.
function follow(field, text) {
  const untouched = field.dataset.shown === undefined || field.value === field.dataset.shown;
  if (document.activeElement === field || !untouched) return;
  field.value = text;
  field.dataset.shown = text;
}

function clockOf(secondOfDay) {
  const minutes = Math.floor(secondOfDay / 60) % (24 * 60);
  return String(Math.floor(minutes / 60)).padStart(2, "0") + ":" + String(minutes % 60).padStart(2, "0");
}

function currentValue(control) {
  const value = state.values[String(control.id)];
  return value === undefined ? control.default : value;
}

function unitOf(control) {
  if (UNITS[control.id]) return UNITS[control.id];
  return control.min === 0 && control.max === 100 ? "%" : "";
}

function choiceText(control, choice) {
  const unit = CHOICE_UNITS[control.id];
  return unit ? choice.label + " " + unit : choice.label;
}

// The value as a person reads it: with its unit, or the label of its choice.
function valueText(control, value) {
  if (control.kind === "combo") {
    const choice = control.choices.find((c) => c.index === value);
    return choice ? choiceText(control, choice) : String(value);
  }
  if (control.kind === "switch") return value !== 0 ? "On" : "Off";
  const unit = unitOf(control);
  return unit ? value + " " + unit : String(value);
}

function labelOf(control) {
  return control.label || control.name;
}

function showValue(control, value) {
  if (PICTURE_KEYS.includes(control.id) && !PICTURE.hidden) drawPicture();
  const text = valueText(control, value);
  const shown = document.getElementById("val-" + control.id);
  if (shown) shown.textContent = text;
  const input = document.getElementById("ctl-" + control.id);
  if (input && control.kind === "slider") input.setAttribute("aria-valuetext", text);
}

// Puts a value into the control's inputs, except an input the user is in: an answer must not
// move a control under the user's keys.
function setControlValue(control, value) {
  const input = document.getElementById("ctl-" + control.id);
  const number = document.getElementById("num-" + control.id);
  for (const field of [input, number]) {
    if (!field || field === document.activeElement) continue;
    if (control.kind === "switch") field.checked = value !== 0;
    else field.value = String(value);
  }
  const focused = document.activeElement === input || document.activeElement === number;
  showValue(control, focused && input ? inputValue(control, input) : value);
}

function inputValue(control, input) {
  return control.kind === "switch" ? (input.checked ? 1 : 0) : Number(input.value);
}

// The whole number a number field holds, or null (and the reason shown) when it holds none: an
// emptied field reads as 0 to Number(), which would be sent as a value nobody gave.
function wholeNumberIn(input, what) {
  const text = input.value.trim();
  if (text === "" || !Number.isInteger(Number(text))) {
    say(what + ": give a whole number", true);
    return null;
  }
  return Number(text);
}

function controlById(id) {
  for (const tab of state.style.tabs)
    for (const control of tab.controls) if (control.id === id) return control;
  return null;
}

// The refusal of the first cross-field rule a set of new values breaks, or null.
function crossRuleRefusal(changes) {
  for (const rule of CROSS_RULES) {
    if (!rule.keys.some((key) => changes[key] !== undefined)) continue;
    const values = {};
    for (const key of rule.keys) {
      const control = controlById(key);
      if (!control) { values[key] = undefined; continue; }
      values[key] = changes[key] !== undefined ? changes[key] : currentValue(control);
    }
    if (rule.keys.some((key) => values[key] === undefined)) continue;
    const refusal = rule.check(values);
    if (refusal) return refusal;
  }
  return null;
}

function reasonNotApplicable(control) {
  if (factoryCurrent()) return "the factory values are read-only: choose a scheme to change values";
  for (const rule of NOT_APPLICABLE) {
    if (!rule.keys.includes(control.id)) continue;
    const on = controlById(rule.on);
    if (on && rule.values.includes(currentValue(on))) return rule.reason;
  }
  return null;
}

// The answer of a set or restore beside its control: in plain words, and with Details the
// calls that reached the simulated pipeline and video module and the value stored.
function showOutcome(control, answer) {
  const key = control.id;
  const out = document.getElementById("out-" + key);
  if (!out) return;
  out.textContent = "";
  const lines = [];
  if (answer.data.sent) lines.push("sent " + answer.data.sent);
  for (const call of answer.data.calls || []) lines.push(call);
  for (const note of answer.data.video || []) lines.push(note);
  if (answer.data.stored && answer.data.stored[key] !== undefined) lines.push("stored: " + answer.data.stored[key]);
  if (lines.length) out.appendChild(el("span", { class: "calls detail" }, lines.join("\n")));
  const problems = (answer.data.library_reports || []).map((r) => "the library reported: " + r.check + " (" + r.where + ")");
  if (!answer.ok) problems.unshift(answer.data.error || "HTTP " + answer.status);
  if (problems.length) out.appendChild(el("span", { class: "error" }, problems.join("\n")));
}

function refuseLocally(control, reason) {
  const out = document.getElementById("out-" + control.id);
  if (out) {
    out.textContent = "";
    out.appendChild(el("span", { class: "error" }, "refused: " + reason));
  }
  say(labelOf(control) + ": refused: " + reason, true);
}

function queueOf(key) {
  if (!state.queues.has(key)) state.queues.set(key, { wanted: null, busy: false });
  return state.queues.get(key);
}

// One request per control in flight; a value chosen meanwhile waits, and only the latest
// waiting value is sent next. An answer overtaken by a newer choice is not shown as the
// control's value, so no keystroke is undone by a late answer.
function sendValue(control, value) {
  const refusal = crossRuleRefusal({ [control.id]: value });
  if (refusal) { refuseLocally(control, refusal); return; }
  const queue = queueOf(control.id);
  queue.wanted = value;
  if (!queue.busy) pump(control, queue);
}

async function pump(control, queue) {
  queue.busy = true;
  while (queue.wanted !== null) {
    const value = queue.wanted;
    queue.wanted = null;
    const answer = await api("POST", "/api/set", { text: "(" + control.id + "," + value + ")" });
    const stored = answer.data.stored ? answer.data.stored[control.id] : undefined;
    if (stored !== undefined) state.values[String(control.id)] = stored;
    if (queue.wanted !== null) continue;
    showOutcome(control, answer);
    if (answer.ok) {
      showUnsavedAfterSet(answer);
      redrawDayPlot();
      say(labelOf(control) + ": " + valueText(control, currentValue(control)), false);
    } else {
      say(labelOf(control) + ": " + valueText(control, value) + " refused: " + (answer.data.error || "HTTP " + answer.status), true);
    }
    setControlValue(control, currentValue(control));
    if (NOT_APPLICABLE.some((rule) => rule.on === control.id)) refreshApplicability();
  }
  queue.busy = false;
}

// Leaving a control shows the stored value again (a refused value stays only while typing).
function settleOnBlur(control) {
  if (!queueOf(control.id).busy) setControlValue(control, currentValue(control));
}

function stepButton(control, direction) {
  const word = direction > 0 ? "Increase" : "Decrease";
  const button = el("button", { type: "button", class: "step", id: (direction > 0 ? "up-" : "down-") + control.id, "aria-label": word + " " + labelOf(control) },
    direction > 0 ? "+" : "\u2212");
  let timer = null;
  let repeats = 0;
  const fastest = Math.max(1, Math.floor((control.max - control.min) / control.step / HOLD_TRAVEL_STEPS));
  const step = () => {
    const input = document.getElementById("ctl-" + control.id);
    const factor = Math.min(fastest, 2 ** Math.floor(repeats / HOLD_DOUBLING));
    const next = Math.min(control.max, Math.max(control.min, Number(input.value) + direction * factor * control.step));
    input.value = String(next);
    const number = document.getElementById("num-" + control.id);
    if (number) number.value = String(next);
    showValue(control, next);
    sendValue(control, next);
  };
  const stop = () => { clearTimeout(timer); clearInterval(timer); timer = null; repeats = 0; };
  button.addEventListener("click", (event) => { if (event.detail === 0) step(); });
  button.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    button.focus();
    repeats = 0;
    step();
    timer = setTimeout(() => { timer = setInterval(() => { repeats++; step(); }, HOLD_REPEAT_MS); }, HOLD_DELAY_MS);
  });
  for (const end of ["pointerup", "pointerleave", "pointercancel"]) button.addEventListener(end, stop);
  return button;
}

function drawInput(control) {
  const value = currentValue(control);
  const entry = el("div", { class: "entry" });
  let input;
  if (control.kind === "slider") {
    input = el("input", { type: "range", min: control.min, max: control.max, step: control.step });
    input.value = String(value);
    input.addEventListener("input", () => {
      showValue(control, Number(input.value));
      const number = document.getElementById("num-" + control.id);
      if (number) number.value = input.value;
    });
    input.addEventListener("change", () => sendValue(control, Number(input.value)));
  } else if (control.kind === "combo") {
    input = el("select");
    for (const choice of control.choices)
      input.appendChild(el("option", { value: String(choice.index) }, choiceText(control, choice)));
    input.value = String(value);
    input.addEventListener("change", () => { showValue(control, Number(input.value)); sendValue(control, Number(input.value)); });
  } else if (control.kind === "switch") {
    input = el("input", { type: "checkbox" });
    input.checked = value !== 0;
    input.addEventListener("change", () => { showValue(control, input.checked ? 1 : 0); sendValue(control, input.checked ? 1 : 0); });
  } else {
    input = el("input", { type: "number" });
    input.value = String(value);
    input.addEventListener("change", () => {
      const number = wholeNumberIn(input, labelOf(control));
      if (number !== null) sendValue(control, number);
    });
  }
  input.id = "ctl-" + control.id;
  input.dataset.key = String(control.id);
  input.addEventListener("blur", () => settleOnBlur(control));
  entry.appendChild(input);
  if (control.kind === "slider" && (control.max - control.min) / control.step > WIDE_RANGE_STEPS) {
    const number = el("input", { type: "number", id: "num-" + control.id, min: control.min, max: control.max,
      step: control.step, "aria-label": labelOf(control) + " (exact value)" });
    number.value = String(value);
    number.addEventListener("change", () => {
      const exact = wholeNumberIn(number, labelOf(control));
      if (exact === null) return;
      if (exact < control.min || exact > control.max) {
        refuseLocally(control, exact + " is outside " + control.min + " to " + control.max);
        return;
      }
      input.value = String(exact);
      showValue(control, exact);
      sendValue(control, exact);
    });
    number.addEventListener("blur", () => settleOnBlur(control));
    entry.appendChild(stepButton(control, -1));
    entry.appendChild(number);
    entry.appendChild(stepButton(control, 1));
  }
  return entry;
}

function drawControl(control) {
  const row = el("div", { class: "control", "data-key": String(control.id) });
  const label = el("label", { for: "ctl-" + control.id }, labelOf(control));
  label.appendChild(el("span", { class: "key detail" }, control.id + " " + control.name + " (" + control.element + ")"));
  const why = el("span", { class: "why", id: "why-" + control.id });
  label.appendChild(why);
  row.appendChild(label);
  row.appendChild(drawInput(control));
  row.appendChild(el("span", { class: "value", id: "val-" + control.id }, ""));
  const restore = el("button", { type: "button", class: "restore", id: "restore-" + control.id, title: "apply the stored value again",
    "aria-label": "Apply " + labelOf(control) + " again" }, "\u21ba");
  restore.addEventListener("click", async () => {
    const answer = await api("POST", "/api/restore", { key: control.id });
    showOutcome(control, answer);
    say(labelOf(control) + (answer.ok ? ": applied again" : ": " + (answer.data.error || "HTTP " + answer.status)), !answer.ok);
  });
  row.appendChild(restore);
  row.appendChild(el("div", { class: "out", id: "out-" + control.id }));
  return row;
}

// The value a control shows now: the one under the user's hand while it moves, else the stored.
function shownValue(key, fallback) {
  const control = state.style ? controlById(key) : null;
  if (!control) return fallback;
  const input = document.getElementById("ctl-" + key);
  return input ? inputValue(control, input) : currentValue(control);
}

// The test image as the visible values would change it: brightness, contrast, saturation and
// sharpness as filters around their middle (50), mirror as a flip, grey at night under the
// infrared lamp.
function drawPicture() {
  const scene = document.getElementById("picture-scene");
  const factor = (key) => Math.max(0, shownValue(key, 50)) / 50;
  const sharpness = shownValue(2321, 50);
  const night = state.status !== null && state.status.night;
  const infrared = shownValue(160, 0) !== INFRARED_OFF && shownValue(224, 0) !== WHITE_LIGHT;
  const filters = ["brightness(" + factor(34) + ")", "contrast(" + factor(2353) + ")",
    "saturate(" + factor(2337) + ")"];
  if (sharpness < 50) filters.push("blur(" + ((50 - sharpness) / 25) + "px)");
  if (night) filters.push(infrared ? "grayscale(1)" : "brightness(0.25)");
  const [x, y] = MIRROR_SCALE[shownValue(2384, 0)] || [1, 1];
  scene.style.filter = filters.join(" ");
  scene.style.transform = "scale(" + x + "," + y + ")";
  scene.dataset.filter = scene.style.filter;
  scene.dataset.transform = scene.style.transform;
}

// Controls that do not apply now are disabled and say why.
function refreshApplicability() {
  const tab = state.style.tabs[state.activeTab];
  if (!tab) return;
  for (const control of tab.controls) {
    if (control.placeholder) continue;
    const reason = reasonNotApplicable(control);
    const row = document.querySelector('.control[data-key="' + control.id + '"]');
    if (!row) continue;
    for (const field of row.querySelectorAll("input, select, button.step")) field.disabled = reason !== null;
    const why = document.getElementById("why-" + control.id);
    if (why) why.textContent = reason === null ? "" : reason;
    const input = document.getElementById("ctl-" + control.id) || document.getElementById("time-" + control.id);
    if (!input) continue;
    if (reason === null) input.removeAttribute("aria-describedby");
    else input.setAttribute("aria-describedby", "why-" + control.id);
  }
}

function tabName(tab) {
  return tab.label || tab.key;
}

// The tab's controls back to the factory values of the adapted style, in one set.
async function setTabDefaults(tab) {
  // Another client (or the sensor thread) may have changed values since the page drew them.
  await loadValues();
  const changed = tab.controls.filter((c) => !c.placeholder && currentValue(c) !== c.default);
  if (!changed.length) { say(tabName(tab) + ": every control already has its factory value", false); return; }
  const text = changed.map((c) => "(" + c.id + "," + c.default + ")").join("");
  const before = changed.map((c) => labelOf(c) + " " + valueText(c, currentValue(c)) + " \u2192 " + valueText(c, c.default));
  const answer = await api("POST", "/api/set", { text });
  if (!answer.ok) { say(tabName(tab) + ": factory values refused: " + (answer.data.error || "HTTP " + answer.status), true); return; }
  for (const [key, value] of Object.entries(answer.data.stored || {})) state.values[key] = value;
  showUnsavedAfterSet(answer);
  drawPanel();
  say(tabName(tab) + ": factory values set; changed: " + before.join(", "), false);
}

function twoDigits(number) {
  return String(number).padStart(2, "0");
}

// An hour and a minute control as one "HH:MM" field; a change sets both in one request.
function drawTimeRow(pair, hour, minute) {
  const row = el("div", { class: "control", "data-key": String(hour.id) });
  const label = el("label", { for: "time-" + hour.id }, pair.label + " (24 h)");
  label.appendChild(el("span", { class: "key detail" }, hour.id + " " + hour.name + ", " + minute.id + " " + minute.name));
  label.appendChild(el("span", { class: "why", id: "why-" + hour.id }));
  row.appendChild(label);
  const field = el("input", { type: "text", id: "time-" + hour.id, inputmode: "numeric", size: "5",
    placeholder: "HH:MM", pattern: "[0-9]{1,2}:[0-5][0-9]" });
  const shown = () => twoDigits(currentValue(hour)) + ":" + twoDigits(currentValue(minute));
  field.value = shown();
  const entry = el("div", { class: "entry" });
  entry.appendChild(field);
  row.appendChild(entry);
  row.appendChild(el("span", { class: "value", id: "val-" + hour.id }, shown()));
  row.appendChild(el("span", {}));
  row.appendChild(el("div", { class: "out", id: "out-" + hour.id }));
  field.addEventListener("change", async () => {
    const match = /^([0-9]{1,2}):([0-5][0-9])$/.exec(field.value.trim());
    const h = match ? Number(match[1]) : NaN;
    const m = match ? Number(match[2]) : NaN;
    if (!match || h < hour.min || h > hour.max) {
      refuseLocally(hour, "give the time as HH:MM from " + twoDigits(hour.min) + ":00 to " + twoDigits(hour.max) + ":" +
        (hour.max >= 24 ? "00" : "59"));
      return;
    }
    const refusal = crossRuleRefusal({ [hour.id]: h, [minute.id]: m });
    if (refusal) { refuseLocally(hour, refusal); return; }
    const answer = await api("POST", "/api/set", { text: "(" + hour.id + "," + h + ")(" + minute.id + "," + m + ")" });
    for (const [key, value] of Object.entries(answer.data.stored || {})) state.values[key] = value;
    showOutcome(hour, answer);
    if (answer.ok) { showUnsavedAfterSet(answer); redrawDayPlot(); }
    say(pair.label + (answer.ok ? ": " + shown() : ": refused: " + (answer.data.error || "HTTP " + answer.status)), !answer.ok);
    document.getElementById("val-" + hour.id).textContent = shown();
    if (document.activeElement !== field) field.value = shown();
  });
  field.addEventListener("blur", () => { field.value = shown(); });
  return row;
}

function drawPanel() {
  const panel = document.getElementById("panel");
  panel.textContent = "";
  const tab = state.style.tabs[state.activeTab];
  if (!tab) return;
  panel.setAttribute("aria-labelledby", "tab-" + state.activeTab);
  const actions = el("div", { class: "tab-actions" });
  const defaults = el("button", { type: "button", id: "tab-default" }, "Default");
  defaults.setAttribute("aria-label", "Default values for the " + tabName(tab) + " tab");
  defaults.title = "set the controls of this tab to their factory values";
  defaults.disabled = factoryCurrent();
  defaults.addEventListener("click", () => setTabDefaults(tab));
  actions.appendChild(defaults);
  if (tab.key === LENS_TAB && state.status !== null && state.status.lens) {
    actions.appendChild(autofocusButton());
    actions.appendChild(el("div", { class: "out", id: "out-autofocus" }));
  }
  panel.appendChild(actions);
  const picture = PICTURE;
  picture.hidden = !tab.controls.some((control) => PICTURE_KEYS.includes(control.id));
  if (!picture.hidden) panel.appendChild(picture);
  DAY_PLOT.hidden = !DAY_PLOT_KEYS.every((key) => tab.controls.some((control) => control.id === key));
  if (!DAY_PLOT.hidden) { panel.appendChild(DAY_PLOT); requestDayPlot(); }
  let group = "";
  const shown = tab.controls.filter((control) => !control.placeholder);
  const inTab = (id) => shown.find((control) => control.id === id);
  const pairs = TIME_PAIRS.filter((pair) => inTab(pair.hour) && inTab(pair.minute));
  for (const control of shown) {
    if (pairs.some((pair) => pair.minute === control.id)) continue;
    if (control.group !== group) {
      group = control.group;
      if (group) panel.appendChild(el("h2", { class: "group" }, group));
    }
    const pair = pairs.find((p) => p.hour === control.id);
    if (pair) {
      panel.appendChild(drawTimeRow(pair, control, inTab(pair.minute)));
      continue;
    }
    panel.appendChild(drawControl(control));
    showValue(control, currentValue(control));
  }
  if (!shown.length) panel.appendChild(el("p", { class: "note" }, "This tab has no controls."));
  refreshApplicability();
  if (!picture.hidden) drawPicture();
}

// One-push autofocus: the lens focuses once on the scene and stays there.
function autofocusButton() {
  const button = el("button", { type: "button", id: "autofocus", title: "focus the lens once on the scene" }, "Autofocus once");
  button.addEventListener("click", async () => {
    const answer = await api("POST", "/api/set", { text: "(" + AUTOFOCUS_ONCE + ",1)" });
    const out = document.getElementById("out-autofocus");
    if (out) {
      out.textContent = "";
      const calls = answer.data.calls || [];
      if (calls.length) out.appendChild(el("span", { class: "calls detail" }, calls.join("\n")));
    }
    say(answer.ok ? "Autofocus: the lens is focusing on the scene" :
      "Autofocus refused: " + (answer.data.error || "HTTP " + answer.status), !answer.ok);
  });
  return button;
}

// The plot again, when a value changed while it is on screen.
function redrawDayPlot() {
  if (!DAY_PLOT.hidden) requestDayPlot();
}

async function requestDayPlot() {
  if (dayPlot.busy) { dayPlot.again = true; return; }
  dayPlot.busy = true;
  do {
    dayPlot.again = false;
    const answer = await api("GET", "/api/day");
    if (!dayPlot.again) showDayPlot(answer);
  } while (dayPlot.again);
  dayPlot.busy = false;
}

// The server draws the plot (the same picture sensorctl day --plot writes); only numbers and
// fixed words are in it, and it is taken in as an SVG document, never as HTML.
function showDayPlot(answer) {
  const holder = document.getElementById("dayplot-svg");
  const warning = document.getElementById("dayplot-warning");
  const summary = document.getElementById("dayplot-summary");
  const drawing = answer.ok ? new DOMParser().parseFromString(answer.data.svg, "image/svg+xml").documentElement : null;
  if (!drawing || drawing.localName !== "svg") {
    holder.textContent = "";
    summary.textContent = "";
    warning.textContent = "the day could not be drawn: " + (answer.data.error || "HTTP " + answer.status);
    DAY_PLOT.dataset.draws = String(++dayPlot.draws);
    return;
  }
  holder.replaceChildren(document.importNode(drawing, true));
  const day = answer.data;
  const limits = day.thresholds || {};
  warning.textContent = day.oscillation ? "Warning: " + day.oscillation : "";
  summary.textContent = day.flips + " day/night flip" + (day.flips === 1 ? "" : "s") + ", " + day.switches +
    " scheme switch" + (day.switches === 1 ? "" : "es") + "; thresholds " + limits.day_to_night + " (day to night) and " +
    limits.night_to_day + " (night to day), switching delay " + limits.delay + " s";
  DAY_PLOT.dataset.thresholds = limits.day_to_night + "/" + limits.night_to_day;
  DAY_PLOT.dataset.quickFlips = String(day.quick_flips);
  DAY_PLOT.dataset.draws = String(++dayPlot.draws);
}

function selectTab(index, focus) {
  state.activeTab = index;
  drawTabs();
  drawPanel();
  if (focus) document.getElementById("tab-" + index).focus();
}

function drawTabs() {
  const tabs = document.getElementById("tabs");
  tabs.textContent = "";
  state.style.tabs.forEach((tab, index) => {
    const selected = index === state.activeTab;
    const button = el("button", { type: "button", role: "tab", id: "tab-" + index, "data-tab-key": tab.key,
      "aria-selected": String(selected), "aria-controls": "panel", tabindex: selected ? "0" : "-1" }, tabName(tab));
    button.addEventListener("click", () => selectTab(index, true));
    tabs.appendChild(button);
  });
}

// Arrow keys, Home and End move between the tabs and keep the focus on the chosen one.
function onTabKey(event) {
  const count = state.style ? state.style.tabs.length : 0;
  if (!count) return;
  const moves = { ArrowRight: state.activeTab + 1, ArrowLeft: state.activeTab - 1, Home: 0, End: count - 1 };
  if (!(event.key in moves)) return;
  event.preventDefault();
  selectTab((moves[event.key] + count) % count, true);
}

// The first image tab: the one keyed "image", else the first after the scheme controls.
function firstImageTab(tabs) {
  const image = tabs.findIndex((tab) => tab.key === "image");
  if (image >= 0) return image;
  const other = tabs.findIndex((tab) => tab.key !== "scheme");
  return other >= 0 ? other : 0;
}

async function loadValues() {
  const answer = await api("GET", "/api/values");
  if (answer.ok) state.values = answer.data.values;
  return answer;
}

async function loadAll() {
  const [style, , status] = await Promise.all([api("GET", "/api/style"), loadValues(), api("GET", "/api/status")]);
  if (!style.ok) { say("the style could not be read: " + (style.data.error || style.status), true); return; }
  const focusedTab = document.activeElement && document.activeElement.getAttribute("role") === "tab";
  state.style = style.data;
  if (state.activeTab < 0 || state.activeTab >= state.style.tabs.length) state.activeTab = firstImageTab(state.style.tabs);
  if (status.ok) showStatus(status.data);
  drawTabs();
  drawPanel();
  if (focusedTab) document.getElementById("tab-" + state.activeTab).focus();
  document.body.dataset.ready = "1";
}

// An operation of the toolbar: its answer is reported, and the page shows what it left.
async function operate(path, body, done) {
  const answer = await api("POST", path, body);
  // What was typed was used: the fields follow the sensor again.
  if (answer.ok) for (const id of ["lux", "clock-time"]) delete document.getElementById(id).dataset.shown;
  if (!answer.ok) { say(done.what + ": " + (answer.data.error || "HTTP " + answer.status), true); return answer; }
  await loadAll();
  say(done.text(answer.data), false);
  return answer;
}

function hideResetConfirm() {
  document.getElementById("reset-confirm").hidden = true;
  document.getElementById("reset").setAttribute("aria-expanded", "false");
}

function setUpToolbar() {
  document.getElementById("scheme").addEventListener("change", (event) =>
    operate("/api/scheme", { scheme: Number(event.target.value) },
      { what: "scheme", text: (d) => schemeLabel(d.scheme, d.schemes) + " is current" }));
  document.getElementById("mode").addEventListener("change", (event) =>
    operate("/api/mode", { mode: Number(event.target.value) },
      { what: "chosen by", text: (d) => d.mode === 1 ? "the camera chooses the scheme" : "the host chooses the scheme" }));
  document.getElementById("flush").addEventListener("click", () =>
    operate("/api/flush", {}, { what: "save", text: (d) => d.written ? "saved: scheme " + d.scheme + " written to its file" : d.note }));
  document.getElementById("last").addEventListener("click", () =>
    operate("/api/last", {}, { what: "discard", text: (d) => "changes discarded: scheme " + d.scheme + " as in its file" }));
  const confirm = document.getElementById("reset-confirm");
  const reset = document.getElementById("reset");
  reset.addEventListener("click", () => {
    confirm.hidden = false;
    reset.setAttribute("aria-expanded", "true");
    document.getElementById("reset-no").focus();
  });
  document.getElementById("reset-no").addEventListener("click", () => { hideResetConfirm(); reset.focus(); });
  document.getElementById("reset-yes").addEventListener("click", async () => {
    hideResetConfirm();
    say("resetting ...", false);
    await operate("/api/reset", { confirm: true }, { what: "factory reset", text: (d) => "factory values, scheme " + d.scheme });
    reset.focus();
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && !confirm.hidden) { hideResetConfirm(); reset.focus(); say("factory reset cancelled", false); }
  });
  document.getElementById("details").addEventListener("change", (event) =>
    document.body.classList.toggle("details", event.target.checked));
  document.getElementById("daynight").addEventListener("change", (event) => {
    const held = { scene: null, day: false, night: true }[event.target.value];
    operate("/api/daynight", { night: held }, { what: "day/night", text: (d) =>
      d.daynight === "scene" ? "day/night follows the scene" : "day/night held at " + d.daynight });
  });
  document.getElementById("lux-set").addEventListener("click", () => {
    const lux = wholeNumberIn(document.getElementById("lux"), "light");
    if (lux !== null) operate("/api/lux", { lux }, { what: "light", text: (d) => "the scene is lit with " + d.lux + " lux" });
  });
  document.getElementById("lux-curve").addEventListener("click", () =>
    operate("/api/lux", { lux: null }, { what: "light", text: () => "the scene follows its light curve over the day" }));
  document.getElementById("clock-set").addEventListener("click", () => {
    const time = document.getElementById("clock-time").value.trim();
    if (!/^([01][0-9]|2[0-3]):[0-5][0-9]$/.test(time)) { say("clock: give the time as HH:MM, 00:00 to 23:59", true); return; }
    operate("/api/clock", { time }, { what: "clock", text: (d) => "clock set to " + d.clock });
  });
  document.getElementById("clock-real").addEventListener("click", () =>
    operate("/api/clock", { time: null }, { what: "clock", text: () => "the real clock again" }));
  document.getElementById("tabs").addEventListener("keydown", onTabKey);
  // Leaving with changes that are not in the file asks first.
  window.addEventListener("beforeunload", (event) => {
    if (!state.unsaved) return;
    event.preventDefault();
    event.returnValue = "";
  });
}

function fillTable(id, rows) {
  const body = document.querySelector("#" + id + " tbody");
  body.textContent = "";
  for (const cells of rows) {
    const row = el("tr");
    for (const cell of cells) row.appendChild(el("td", cell.cls ? { class: cell.cls } : {}, cell.text));
    body.appendChild(row);
  }
}

async function loadMerge() {
  const answer = await api("GET", "/api/merge");
  if (!answer.ok) { say("merge: " + (answer.data.error || answer.status), true); return; }
  const merge = answer.data;
  document.getElementById("merge-docs").textContent =
    "detail " + merge.detail + " | style " + (merge.style || "?") + " | diversity " + (merge.diversity || "?");
  fillTable("blocks", merge.blocks.map((b) => [
    { text: b.name }, { text: b.applies ? "yes" : "no", cls: b.applies ? "yes" : "no" }, { text: b.why },
    { text: b.operations.map((o) => o.operation + " " + o.tab).join(", ") }]));
  fillTable("changes", merge.changes.map((c) => [
    { text: c.id + " " + c.name }, { text: c.label || "(placeholder)" }, { text: c.change }]));
  document.getElementById("before-title").textContent = "merged style (" + merge.merged_file + ")";
  document.getElementById("before").textContent = merge.before;
  document.getElementById("after").textContent = merge.after;
  document.body.dataset.merge = "1";
}

function setUpViews() {
  for (const button of document.querySelectorAll("#views button")) {
    button.addEventListener("click", () => {
      for (const other of document.querySelectorAll("#views button")) {
        other.classList.toggle("active", other === button);
        other.setAttribute("aria-pressed", String(other === button));
      }
      for (const view of document.querySelectorAll(".view")) view.hidden = view.id !== "view-" + button.dataset.view;
      if (button.dataset.view === "merge") loadMerge();
    });
  }
}

async function pollStatus() {
  const setsBefore = state.setsAnswered;
  const answer = await api("GET", "/api/status");
  if (!answer.ok) return;
  // A status asked for before a set was answered may predate it: the set's word stands.
  if (state.setsAnswered !== setsBefore) delete answer.data.unsaved;
  // The sensor thread switched schemes: the controls show the new scheme's values.
  const switched = state.status && answer.data.scheme !== state.status.scheme;
  showStatus(answer.data);
  if (switched) loadAll();
}

setUpViews();
setUpToolbar();
loadAll();
setInterval(pollStatus, STATUS_POLL_MS);
