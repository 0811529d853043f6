// What every console page shares: the header, requests to the console's
// API (with the session's CSRF token), and building elements whose text is
// always set as text, never as markup (player names and every other value
// come from devices and cannot be trusted).
"use strict";

const Console = (() => {
  const csrf = document.querySelector('meta[name="csrf"]').content;
  const pages = [["events", "Live events"], ["content", "Versions & assets"], ["player", "Player"], ["telemetry", "Telemetry"]];

  // el("td", {class: "num"}, "12", otherElement): attributes as attributes,
  // children as text nodes or elements.
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attrs || {})) {
      if (name.startsWith("on")) node.addEventListener(name.slice(2), value);
      else if (value !== false && value !== null && value !== undefined) node.setAttribute(name, value === true ? "" : String(value));
    }
    for (const child of children.flat()) {
      if (child === null || child === undefined) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  async function api(path, body) {
    const options = body === undefined ? {} : {
      method: "POST",
      headers: {"Content-Type": "application/json", "X-CSRF-Token": csrf},
      body: JSON.stringify(body),
    };
    const url = path.startsWith("/") ? path : "/console/api/" + path;
    const response = await fetch(url, {credentials: "same-origin", ...options});
    if (response.status === 401) { location.href = "/console/signin"; throw new Error("signed out"); }
    const data = await response.json().catch(() => ({}));
    if (!response.ok) throw new Error(data.error || ("HTTP " + response.status));
    return data;
  }

  // A table from column titles (a leading "#" marks a number column) and rows
  // of cell values or elements.
  function table(columns, rows) {
    const numeric = columns.map(c => c.startsWith("#"));
    return el("table", {},
      el("thead", {}, el("tr", {}, columns.map((c, i) => el("th", {class: numeric[i] ? "num" : null}, numeric[i] ? c.slice(1) : c)))),
      el("tbody", {}, rows.map(row => el("tr", {}, row.map((v, i) => el("td", {class: numeric[i] ? "num" : null}, v))))));
  }

  function time(ms) {
    if (ms === null || ms === undefined) return "—";
    return new Date(ms).toISOString().replace("T", " ").replace(/\.\d+Z$/, " UTC");
  }

  function count(n, noun) { return n + " " + noun + (n === 1 ? "" : "s"); }

  function show(box, error, okText) {
    box.className = "message " + (error ? "error" : "ok");
    box.textContent = error ? error.message : okText;
  }

  function header() {
    const here = document.body.dataset.page;
    const brand = el("div", {class: "brand"}, [..."TESRA"].map(c => el("span", {}, c)), " console");
    const nav = el("nav", {}, pages.map(([page, title]) =>
      el("a", {href: "/console/" + page, class: page === here ? "here" : null}, title)));
    const out = el("button", {type: "button", onclick: async () => {
      await api("/console/signout", {}).catch(() => {});
      location.href = "/console/signin";
    }}, "Sign out");
    document.getElementById("top").replaceChildren(brand, nav, out);
  }

  function form(node) {
    const values = {};
    for (const input of node.querySelectorAll("[name]")) {
      values[input.name] = input.type === "checkbox" ? input.checked : input.value.trim();
    }
    return values;
  }

  header();
  return {el, api, table, time, show, form, count};
})();
