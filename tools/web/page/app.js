// The settings page: drawn from the style document the library returns,
// filled with the values it reports, kept live by the server's events.
"use strict";

const page = { channel: null, keys: {}, controls: {}, tab: 0, tabKey: null, revision: -1, schemes: null,
  starts: null, checks: null };

const $ = (id) => document.getElementById(id);

async function api(path, body) {
  const options = body === undefined ? {} : {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) };
  const res = await fetch(path, options);
  let data = {};
  try { data = await res.json(); } catch (e) { data = { error: "HTTP " + res.status }; }
  data.httpStatus = res.status;
  notice(path.split("?")[0], data.notUtf8);
  return data;
}

// What the server said of a route's last answer whose texts it had to mend
// (bytes that are not UTF-8 in the device's files), shown above the page
// until that route answers without it.
const notices = new Map();
function notice(route, text) {
  if (text) notices.set(route, text);
  else if (!notices.delete(route)) return;
  const box = $("notice");
  box.textContent = Array.from(notices, ([r, t]) => r + ": " + t).join("; ");
  box.hidden = notices.size === 0;
}

function say(element, text, isError) {
  element.textContent = text || "";
  element.className = isError ? "error" : "";
}

// --- drawing the style ---

// A parameter element: an element with id and value (a button needs no value).
function isParameter(e) {
  return e.hasAttribute("id") && (e.hasAttribute("value") || e.getAttribute("type") === "button");
}

function labelOf(e) {
  const key = e.getAttribute("id");
  return e.getAttribute("name") || page.keys[key] || "key " + key;
}

function makeInput(e) {
  const type = e.getAttribute("type");
  const items = Array.from(e.children).filter((c) => c.hasAttribute("index"));
  const min = e.getAttribute("min"), max = e.getAttribute("max");
  let input;
  if (type === "combo" || (!type && items.length > 0)) {
    input = document.createElement("select");
    for (const item of items) {
      const option = document.createElement("option");
      option.value = item.getAttribute("index");
      option.textContent = item.getAttribute("name") || item.getAttribute("index");
      input.appendChild(option);
    }
  } else if (type === "switch") {
    input = document.createElement("input");
    input.type = "checkbox";
  } else if (type === "button") {
    input = document.createElement("button");
    input.textContent = labelOf(e);
  } else {
    input = document.createElement("input");
    input.type = type === "slider" ? "range" : "number";
    if (min !== null) input.min = min;
    if (max !== null) input.max = max;
  }
  return input;
}

function drawControl(e, box) {
  const key = e.getAttribute("id");
  const row = document.createElement("div");
  row.className = "control";
  row.id = "row-" + key;
  const label = document.createElement("label");
  label.textContent = labelOf(e);
  label.title = (page.keys[key] || "not in the key table") + " (" + key + ")";
  const cell = document.createElement("span");
  const input = makeInput(e);
  input.id = "key-" + key;
  label.htmlFor = input.id;
  input.dataset.key = key;
  cell.appendChild(input);
  const shown = document.createElement("span");
  shown.className = "shown";
  if (input.type === "range") cell.appendChild(shown);
  const restore = document.createElement("button");
  restore.className = "restore";
  restore.textContent = "↺";
  restore.title = "restore: send the cached value of this key again";
  restore.setAttribute("aria-label", "restore " + labelOf(e));
  restore.onclick = () => act("/api/restore", { key: Number(key) });
  const link = document.createElement("span");
  link.className = "link";
  const error = document.createElement("span");
  error.className = "error";
  error.id = "err-" + key;
  row.append(label, cell, restore, link, error);
  row.hidden = e.getAttribute("type") === "hidden";
  box.appendChild(row);
  const known = key in page.keys;
  if (!known) {
    row.classList.add("missing");
    input.disabled = true;
    restore.disabled = true;
  }
  page.controls[key] = { input, shown, error, link, type: e.getAttribute("type"), known, value: null };
  if (input.tagName === "BUTTON") input.onclick = () => change(key, 1);
  else input.onchange = () => change(key, readInput(page.controls[key]));
  if (input.type === "range") input.oninput = () => { shown.textContent = input.value; };
}

// enable_list names the control this one belongs with: shown on both.
function drawLinks(style) {
  for (const e of style.querySelectorAll("[enable_list]")) {
    const from = e.getAttribute("id"), to = e.getAttribute("enable_list");
    const a = page.controls[from], b = page.controls[to];
    const name = (k) => (page.controls[k] ? labelOf(style.querySelector('[id="' + k + '"]')) : "key " + k);
    if (a) a.link.textContent = "belongs with " + name(to) + " (" + to + ")";
    if (b) b.link.textContent = (b.link.textContent ? b.link.textContent + "; " : "") +
      "enabled by " + name(from) + " (" + from + ")";
  }
}

function drawStyle(text) {
  const style = new DOMParser().parseFromString(text, "application/xml");
  const root = style.documentElement;
  const tabs = $("tabs"), controls = $("controls");
  tabs.textContent = "";
  controls.textContent = "";
  page.controls = {};
  if (!root || root.nodeName === "parsererror") {
    controls.textContent = "the style document is not XML";
    return;
  }
  const tabElements = Array.from(root.children);
  tabElements.forEach((tab, n) => {
    const button = document.createElement("button");
    button.textContent = tab.getAttribute("name") || tab.getAttribute("key") || tab.nodeName;
    button.id = "tab-" + n;
    button.dataset.key = tab.getAttribute("key") || "";
    button.setAttribute("role", "tab");
    button.setAttribute("aria-controls", "tabbox-" + n);
    const box = document.createElement("div");
    box.className = "tab";
    box.id = "tabbox-" + n;
    box.setAttribute("role", "tabpanel");
    box.setAttribute("aria-labelledby", button.id);
    box.dataset.key = tab.getAttribute("key") || "";
    if (isParameter(tab)) drawControl(tab, box);
    for (const e of tab.querySelectorAll("*")) if (isParameter(e)) drawControl(e, box);
    button.onclick = () => showTab(n);
    tabs.appendChild(button);
    controls.appendChild(box);
  });
  drawLinks(style);
  // The tab shown before a redraw stays shown, found by its key (a rule may
  // have added or removed a tab before it).
  const same = tabElements.findIndex((t) => page.tabKey !== null && (t.getAttribute("key") || "") === page.tabKey);
  showTab(same >= 0 ? same : Math.max(0, Math.min(page.tab, tabElements.length - 1)));
}

// The tabs by keyboard, as a tab list is used: the arrow keys move to the
// tab before or after (round the ends), Home and End to the first and last.
function tabKey(event) {
  const buttons = Array.from(document.querySelectorAll("#tabs button"));
  const at = buttons.indexOf(document.activeElement);
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: buttons.length - 1 }[event.key];
  if (at < 0 || to === undefined) return;
  event.preventDefault();
  const n = (to + buttons.length) % buttons.length;
  showTab(n);
  buttons[n].focus();
}

function showTab(n) {
  page.tab = n;
  const box = $("tabbox-" + n);
  page.tabKey = box ? box.dataset.key : null;
  document.querySelectorAll("#tabs button").forEach((b, i) => {
    b.classList.toggle("active", i === n);
    b.setAttribute("aria-selected", String(i === n));
  });
  document.querySelectorAll("#controls .tab").forEach((b, i) => { b.hidden = i !== n; });
}

// --- values ---

function readInput(c) {
  if (c.input.type === "checkbox") return c.input.checked ? 1 : 0;
  return Number(c.input.value);
}

function showValue(key, value) {
  const c = page.controls[key];
  if (!c) return;
  c.value = value;
  if (c.input.tagName === "BUTTON") return;
  if (c.input.type === "checkbox") c.input.checked = value !== 0;
  else c.input.value = String(value);
  c.shown.textContent = String(value);
  c.input.title = "the library reports " + value;
}

function showValues(reply) {
  for (const [key, value] of Object.entries(reply.values || {})) showValue(key, value);
  if (reply.scheme !== undefined) showSchemeState(reply);
}

async function loadValues() {
  const keys = Object.keys(page.controls).filter((k) => page.controls[k].known && page.controls[k].type !== "button");
  if (keys.length === 0) return;
  const reply = await api("/api/values?channel=" + page.channel + "&keys=" + keys.join(","));
  if (reply.error) say($("message"), reply.error, true);
  else showValues(reply);
}

async function change(key, value) {
  const c = page.controls[key];
  const values = {};
  values[key] = value;
  const reply = await api("/api/values", { channel: page.channel, values });
  for (const other of Object.values(page.controls)) other.error.textContent = "";
  if (reply.httpStatus !== 200) {
    const at = page.controls[reply.refused] || c;
    at.error.textContent = reply.error || "refused";
    if (reply.values === undefined) showValue(key, c.value);   // nothing changed: the old value back
  }
  showValues(reply);
}

// --- schemes ---

function showSchemeState(s) {
  const select = $("scheme");
  if (select.options.length !== s.factoryScheme + 1) {
    select.textContent = "";
    for (let n = 0; n <= s.factoryScheme; n++) {
      const option = document.createElement("option");
      option.value = String(n);
      option.textContent = n === s.factoryScheme ? "factory (" + n + ")" : "scheme " + n;
      select.appendChild(option);
    }
  }
  select.value = String(s.scheme);
  $("mode").checked = s.mode !== 0;
}

async function loadWhy() {
  const why = await api("/api/why?channel=" + page.channel);
  $("why-rule").textContent = why.error || why.rule + ", scheme " + why.scheme +
    (why.switchDue ? " (a switch to " + why.schemeDue + " is due)" : "");
  const list = $("why-facts");
  list.textContent = "";
  for (const fact of why.facts || []) {
    const li = document.createElement("li");
    li.textContent = fact;
    list.appendChild(li);
  }
}

async function act(path, body) {
  body.channel = page.channel;
  const reply = await api(path, body);
  say($("message"), reply.error || reply.message, reply.httpStatus !== 200);
  if (reply.scheme !== undefined) showSchemeState(reply);
  await refresh();
}

// --- findings of the documents in force ---

// The tab index and the control row a finding is about, when the page shows them.
function placeOf(f) {
  const row = f.key ? $("row-" + f.key) : null;
  if (row) return { tab: Number(row.parentElement.id.split("-")[1]), row };
  const tab = f.tab ? Array.from(document.querySelectorAll("#tabs button")).findIndex((b) => b.dataset.key === f.tab) : -1;
  return tab >= 0 ? { tab, row: null } : null;
}

function goTo(place) {
  showTab(place.tab);
  if (!place.row) return;
  document.querySelectorAll(".control.flash").forEach((r) => r.classList.remove("flash"));
  place.row.classList.add("flash");
  place.row.scrollIntoView({ block: "center" });
}

function findingItem(f) {
  const li = document.createElement("li");
  li.className = f.severity;
  li.textContent = f.text;
  if (!f.tab && !f.key) return li;
  const button = document.createElement("button");
  button.className = "goto";
  const what = (f.key ? "control " + f.key : "") + (f.key && f.tab ? " of " : "") + (f.tab ? "tab " + f.tab : "");
  const place = placeOf(f);
  button.textContent = "→ " + what;
  button.disabled = place === null;
  button.title = place ? "show it on the page" : "not on this page (the documents in force leave it out)";
  if (place) button.onclick = () => goTo(place);
  li.appendChild(button);
  return li;
}

function fillList(list, findings) {
  list.textContent = "";
  findings.forEach((f, n) => {
    const li = findingItem(f);
    li.id = list.id + "-" + n;
    list.appendChild(li);
  });
}

async function loadFindings() {
  const reply = await api("/api/findings?channel=" + page.channel);
  if (reply.error) { $("findings-summary").textContent = reply.error; return; }
  const counted = (n, noun) => n + " " + noun + (n === 1 ? "" : "s");
  const count = (s) => counted(reply.findings.filter((f) => f.severity === s).length, s);
  const names = reply.documents.map((d) => d.split("/").pop()).join(", ");
  $("findings-summary").textContent = count("error") + ", " + count("warning") + ", " + count("note") +
    " in " + (names || "the documents") +
    (reply.watching ? " (watching the device files: " + counted(reply.restarts, "restart") + ")" : "");
  fillList($("findings-list"), reply.findings);
  fillList($("refused-list"), reply.refused);
  $("findings-refused").hidden = reply.refused.length === 0;
}

// --- module variants ---

const ABSENT = "(absent)";

async function loadVariant() {
  const reply = await api("/api/variant");
  $("variant-detail").textContent = reply.error || reply.detail + " in " + reply.file;
  const box = $("variant-fields");
  box.textContent = "";
  for (const field of reply.fields || []) {
    const label = document.createElement("label");
    label.textContent = field.name + " ";
    const select = document.createElement("select");
    select.id = "variant-" + field.name;
    for (const choice of field.choices) {
      const option = document.createElement("option");
      option.value = choice === null ? ABSENT : choice;
      option.textContent = choice === null ? ABSENT : choice;
      select.appendChild(option);
    }
    select.value = field.value === null ? ABSENT : field.value;
    select.onchange = () => chooseVariant(field.name, select.value === ABSENT ? null : select.value);
    label.appendChild(select);
    box.appendChild(label);
  }
  const flash = reply.flash;
  $("variant-flash").textContent = !flash ? "" : "Flash in use: " + flash.folder + ", that of " +
    (flash.variant || "this variant") + (flash.fresh ? " (new at its first start: its factory values)" : "") +
    (flash.kept.length ? "; kept aside in " + flash.store + ": " + flash.kept.join(", ") : "") +
    (flash.error ? "; not changed: " + flash.error : "");
}

async function chooseVariant(name, value) {
  say($("variant-message"), "restarting as " + name + "=" + value + "…", false);
  const reply = await api("/api/variant", { field: name, value });
  const findings = (reply.findings || []).filter((f) => f.severity === "error").map((f) => f.text);
  say($("variant-message"), [reply.error || reply.message].concat(findings).join("\n"), reply.httpStatus !== 200);
  // A restart redraws the page through the events; a refusal shows the
  // variant in force again.
  if (reply.httpStatus !== 200) await loadVariant();
}

// --- the world and the panels ---

async function world(body) {
  const reply = body ? await api("/api/world", body) : await api("/api/world");
  if (reply.httpStatus !== 200) { say($("world-message"), reply.error, true); return; }
  if (body) say($("world-message"), reply.messages.join("\n"), false);
  $("dn-state").textContent = reply.dayNight.map((d) =>
    (d.state === 0 ? "day" : "night") + " (" + d.state + ", ISP channel " + d.ispChannel + ")").join(", ");
  $("clock-now").textContent = reply.clock;
  $("speed-now").textContent = reply.speed > 0 ? reply.speed + "×" : "no sleeps";
  $("debug-now").textContent = reply.debug;
}

async function loadLogs() {
  const logs = await api("/api/logs?channel=" + page.channel);
  $("isp-log").textContent = logs.isp || logs.error || "";
  $("video-log").textContent = logs.video || "";
  $("err-log").textContent = logs.errlog || "";
}

// One refresh at a time: a refresh asked for while one runs makes that one
// read everything once more when it ends, so the page ends on the newest state
// even where the replies of two overlapping reads would arrive out of order.
let refreshing = null;
let refreshAgain = false;
async function refresh() {
  if (refreshing) { refreshAgain = true; return refreshing; }
  refreshing = (async () => {
    do {
      refreshAgain = false;
      await loadValues();
      await Promise.all([loadWhy(), world(), loadLogs()]);
    } while (refreshAgain);
  })();
  try { await refreshing; } finally { refreshing = null; }
}

async function loadChannel() {
  const style = await api("/api/style?channel=" + page.channel);
  if (style.error) { $("controls").textContent = style.error; return; }
  drawStyle(style.style);
  await refresh();
  await Promise.all([loadFindings(), loadVariant()]);
}

function listen() {
  const events = new EventSource("/api/events");
  events.addEventListener("camera", async (event) => {
    const snap = JSON.parse(event.data);
    $("live").textContent = "● live";
    $("live").className = "on";
    const schemes = JSON.stringify(snap.schemes) + JSON.stringify(snap.dayNight);
    const first = page.schemes === null;
    const restarted = !first && snap.starts !== page.starts;
    const checked = !first && snap.checks !== page.checks;
    if (!restarted && !checked && snap.revision === page.revision && schemes === page.schemes) return;
    page.revision = snap.revision;
    page.schemes = schemes;
    page.starts = snap.starts;
    page.checks = snap.checks;
    if (first) return;
    // A restart may bring another style: drawn again, on the same tab.
    if (restarted) await loadChannel();
    else if (checked) await loadFindings();
    else await refresh();
  });
  events.onerror = () => { $("live").textContent = "○ offline"; $("live").className = ""; };
}

async function start() {
  const device = await api("/api/device");
  if (device.error) { $("device").textContent = device.error; return; }
  page.keys = device.keys;
  const first = device.channels[0];
  $("device").textContent = device.name + ": device type " + device.deviceType + ", model " +
    device.model + ", sensor type " + first.sensorType + ", version " + (first.version || "?");
  const select = $("channel");
  for (const ch of device.channels) {
    const option = document.createElement("option");
    option.value = String(ch.id);
    option.textContent = String(ch.id);
    select.appendChild(option);
  }
  $("channel-box").hidden = device.channels.length < 2;
  page.channel = first.id;
  select.onchange = () => { page.channel = Number(select.value); loadChannel(); };

  $("scheme").onchange = () => act("/api/scheme", { scheme: Number($("scheme").value) });
  $("mode").onchange = () => act("/api/mode", { mode: $("mode").checked ? 1 : 0 });
  $("flush").onclick = () => act("/api/flush", {});
  $("reload").onclick = () => act("/api/reload", {});
  $("factory-reset").onclick = () => {
    if (confirm("Factory reset: every scheme file is removed and the controller starts again. Go on?"))
      act("/api/factory-reset", { confirm: true });
  };
  $("day").onclick = () => world({ dayNight: "day" });
  $("night").onclick = () => world({ dayNight: "night" });
  $("clock-set").onclick = () => world({ clock: $("clock").value });
  $("clock-system").onclick = () => world({ clock: "system" });
  $("speed-set").onclick = () => world({ speed: Number($("speed").value) });
  $("debug-set").onclick = () => world({ debug: Number($("debug").value), debugAssert: $("debug-assert").checked });
  $("debug-off").onclick = () => world({ debug: "off" });
  $("fail-set").onclick = () => world({ fail: { command: Number($("fail-cmd").value),
    status: Number($("fail-status").value), option: $("fail-option").value,
    times: Number($("fail-times").value) } });
  $("fail-clear").onclick = () => world({ fail: "clear" });
  $("logs-refresh").onclick = loadLogs;
  $("tabs").onkeydown = tabKey;

  await loadChannel();
  listen();
}

start();
