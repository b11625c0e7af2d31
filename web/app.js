// The image-settings page: draws the adapted style's tabs and controls and talks to the JSON API
// of sensorctl serve. Texts from the style are only ever set as text, never as markup.
"use strict";

const state = { style: null, values: {}, status: null, activeTab: 0 };
// The status line follows the sensor thread's scheme switches at this pace.
const STATUS_POLL_MS = 2000;

function el(tag, attrs, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs || {})) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

async function api(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  let data = {};
  try { data = await response.json(); } catch (e) { data = { error: "no JSON answer" }; }
  return { ok: response.ok, status: response.status, data };
}

function say(text, isError) {
  const message = document.getElementById("message");
  message.textContent = text;
  message.className = "message" + (isError ? " error" : "");
}

function showStatus(status) {
  state.status = status;
  const clock = status.clock === null ? "real clock" : "clock " + status.clock;
  document.getElementById("title").textContent =
    "Image settings: channel " + status.channel + (status.thermal ? " (thermal)" : "");
  document.getElementById("status").textContent =
    "device type " + status.device_type + ", " + status.detail + " | scheme " + status.scheme +
    (status.scheme === status.schemes ? " (factory)" : "") + ", mode " + status.mode +
    ", rule " + status.rule + " | " + clock + ", " + (status.night ? "night" : "day");
  const scene = status.scene;
  document.getElementById("scene").textContent = scene === null ? "" :
    "the sensor sees " + Math.round(scene.lux) + " lux (level " + Math.round(scene.level) + "): " +
    (scene.state === 1 ? "night" : "day");
  document.getElementById("daynight").value = status.daynight;
  if (status.lux !== null) document.getElementById("lux").value = String(status.lux);
  const scheme = document.getElementById("scheme");
  if (scheme.options.length !== status.schemes + 1) {
    scheme.textContent = "";
    for (let i = 0; i <= status.schemes; i++)
      scheme.appendChild(el("option", { value: String(i) }, i === status.schemes ? i + " (factory)" : String(i)));
  }
  scheme.value = String(status.scheme);
  document.getElementById("mode").value = String(status.mode);
  if (status.clock !== null) document.getElementById("clock-time").value = status.clock;
}

// The answer of a set or restore beside its control: the calls that reached the simulated
// pipeline and video module, and the value stored in the scheme.
function showOutcome(key, answer) {
  const out = document.getElementById("out-" + key);
  if (!out) return;
  out.textContent = "";
  const lines = [];
  if (answer.data.sent) lines.push("sent " + answer.data.sent);
  for (const call of answer.data.calls || []) lines.push(call);
  for (const note of answer.data.video || []) lines.push(note);
  if (answer.data.stored && answer.data.stored[key] !== undefined) lines.push("stored: " + answer.data.stored[key]);
  if (lines.length) out.appendChild(el("span", { class: "calls" }, lines.join("\n")));
  const problems = (answer.data.library_reports || []).map((r) => "the library reported: " + r.check + " (" + r.where + ")");
  if (!answer.ok) problems.unshift(answer.data.error || "HTTP " + answer.status);
  if (problems.length) {
    out.appendChild(document.createTextNode(lines.length ? "\n" : ""));
    out.appendChild(el("span", { class: "error" }, problems.join("\n")));
  }
}

function currentValue(control) {
  const value = state.values[String(control.id)];
  return value === undefined ? control.default : value;
}

function setControlValue(control, value) {
  const input = document.getElementById("ctl-" + control.id);
  if (!input) return;
  if (control.kind === "switch") input.checked = value !== 0;
  else input.value = String(value);
  const shown = document.getElementById("val-" + control.id);
  if (shown) shown.textContent = String(value);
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

async function sendValue(control, value) {
  const text = "(" + control.id + "," + value + ")";
  const answer = await api("POST", "/api/set", { text });
  showOutcome(control.id, answer);
  if (answer.data.stored && answer.data.stored[control.id] !== undefined)
    state.values[String(control.id)] = answer.data.stored[control.id];
  setControlValue(control, currentValue(control));
}

function drawInput(control) {
  const value = currentValue(control);
  let input;
  if (control.kind === "slider") {
    input = el("input", { type: "range", min: control.min, max: control.max, step: control.step });
    input.value = String(value);
    input.addEventListener("input", () => { document.getElementById("val-" + control.id).textContent = input.value; });
    input.addEventListener("change", () => sendValue(control, Number(input.value)));
  } else if (control.kind === "combo") {
    input = el("select");
    for (const choice of control.choices)
      input.appendChild(el("option", { value: String(choice.index) }, choice.label));
    input.value = String(value);
    input.addEventListener("change", () => sendValue(control, Number(input.value)));
  } else if (control.kind === "switch") {
    input = el("input", { type: "checkbox" });
    input.checked = value !== 0;
    input.addEventListener("change", () => sendValue(control, input.checked ? 1 : 0));
  } else {
    input = el("input", { type: "number" });
    input.value = String(value);
    input.addEventListener("change", () => {
      const number = wholeNumberIn(input, control.label);
      if (number === null) setControlValue(control, currentValue(control));
      else sendValue(control, number);
    });
  }
  input.id = "ctl-" + control.id;
  input.dataset.key = String(control.id);
  if (control.placeholder) input.disabled = true;
  return input;
}

function drawControl(control) {
  const row = el("div", { class: "control" + (control.placeholder ? " placeholder" : ""), "data-key": String(control.id) });
  const label = el("label", { for: "ctl-" + control.id },
    control.placeholder ? "placeholder (keeps the layout)" : control.label);
  label.appendChild(el("span", { class: "key" }, control.id + " " + control.name + " (" + control.element + ")"));
  row.appendChild(label);
  row.appendChild(drawInput(control));
  row.appendChild(el("span", { class: "value", id: "val-" + control.id }, String(currentValue(control))));
  const restore = el("button", { type: "button", title: "apply the stored value again (restore)" }, "\u21ba");
  restore.addEventListener("click", async () => {
    const answer = await api("POST", "/api/restore", { key: control.id });
    showOutcome(control.id, answer);
  });
  row.appendChild(restore);
  row.appendChild(el("div", { class: "out", id: "out-" + control.id }));
  return row;
}

function drawPanel() {
  const panel = document.getElementById("panel");
  panel.textContent = "";
  const tab = state.style.tabs[state.activeTab];
  if (!tab) return;
  let group = "";
  for (const control of tab.controls) {
    if (control.group !== group) {
      group = control.group;
      if (group) panel.appendChild(el("div", { class: "group" }, group));
    }
    panel.appendChild(drawControl(control));
  }
  if (!tab.controls.length) panel.appendChild(el("p", { class: "note" }, "This tab has no controls."));
}

function drawTabs() {
  const tabs = document.getElementById("tabs");
  tabs.textContent = "";
  state.style.tabs.forEach((tab, index) => {
    const button = el("button", { type: "button", role: "tab", "data-tab-key": tab.key }, tab.label || tab.key);
    if (index === state.activeTab) button.classList.add("active");
    button.addEventListener("click", () => { state.activeTab = index; drawTabs(); drawPanel(); });
    tabs.appendChild(button);
  });
}

async function loadValues() {
  const answer = await api("GET", "/api/values");
  if (answer.ok) state.values = answer.data.values;
  return answer;
}

async function loadAll() {
  const [style, , status] = await Promise.all([api("GET", "/api/style"), loadValues(), api("GET", "/api/status")]);
  if (!style.ok) { say("the style could not be read: " + (style.data.error || style.status), true); return; }
  state.style = style.data;
  if (state.activeTab >= state.style.tabs.length) state.activeTab = 0;
  if (status.ok) showStatus(status.data);
  drawTabs();
  drawPanel();
  document.body.dataset.ready = "1";
}

// An operation of the toolbar: its answer is reported, and the page shows what it left.
async function operate(path, body, done) {
  const answer = await api("POST", path, body);
  if (!answer.ok) { say(path + ": " + (answer.data.error || "HTTP " + answer.status), true); return answer; }
  say(done(answer.data), false);
  await loadAll();
  return answer;
}

function setUpToolbar() {
  document.getElementById("scheme").addEventListener("change", (event) =>
    operate("/api/scheme", { scheme: Number(event.target.value) }, (d) => "scheme " + d.scheme + " is current"));
  document.getElementById("mode").addEventListener("change", (event) =>
    operate("/api/mode", { mode: Number(event.target.value) }, (d) => "parameter mode " + d.mode));
  document.getElementById("flush").addEventListener("click", () =>
    operate("/api/flush", {}, (d) => d.written ? "flush: scheme " + d.scheme + " -> " + d.file + " (" + d.records + " records)" : d.note));
  document.getElementById("last").addEventListener("click", () =>
    operate("/api/last", {}, (d) => "scheme " + d.scheme + " as in its file"));
  const confirm = document.getElementById("reset-confirm");
  document.getElementById("reset").addEventListener("click", () => { confirm.hidden = false; });
  document.getElementById("reset-no").addEventListener("click", () => { confirm.hidden = true; });
  document.getElementById("reset-yes").addEventListener("click", async () => {
    confirm.hidden = true;
    say("resetting ...", false);
    await operate("/api/reset", { confirm: true }, (d) => "factory values, scheme " + d.scheme);
  });
  document.getElementById("daynight").addEventListener("change", (event) => {
    const held = { scene: null, day: false, night: true }[event.target.value];
    operate("/api/daynight", { night: held }, (d) =>
      d.daynight === "scene" ? "day/night follows the scene" : "day/night held at " + d.daynight);
  });
  document.getElementById("lux-set").addEventListener("click", () => {
    const lux = wholeNumberIn(document.getElementById("lux"), "light");
    if (lux !== null) operate("/api/lux", { lux }, (d) => "the scene is lit with " + d.lux + " lux");
  });
  document.getElementById("lux-curve").addEventListener("click", () =>
    operate("/api/lux", { lux: null }, () => "the scene follows its light curve over the day"));
  document.getElementById("clock-set").addEventListener("click", () =>
    operate("/api/clock", { time: document.getElementById("clock-time").value }, (d) => "clock set to " + d.clock));
  document.getElementById("clock-real").addEventListener("click", () =>
    operate("/api/clock", { time: null }, () => "the real clock again"));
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
}

function setUpViews() {
  for (const button of document.querySelectorAll("#views button")) {
    button.addEventListener("click", () => {
      for (const other of document.querySelectorAll("#views button")) other.classList.toggle("active", other === button);
      for (const view of document.querySelectorAll(".view")) view.hidden = view.id !== "view-" + button.dataset.view;
      if (button.dataset.view === "merge") loadMerge();
    });
  }
}

async function pollStatus() {
  const answer = await api("GET", "/api/status").catch(() => null);
  if (!answer || !answer.ok) return;
  // The sensor thread switched schemes: the controls show the new scheme's values.
  const switched = state.status && answer.data.scheme !== state.status.scheme;
  showStatus(answer.data);
  if (switched) loadAll();
}

setUpViews();
setUpToolbar();
loadAll();
setInterval(pollStatus, STATUS_POLL_MS);
