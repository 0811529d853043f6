// Versions and static assets: the versions document per platform, the
// published assets with their hashes, and an editor that publishes one.
"use strict";
(() => {
  const {el, api, table, show, form} = Console;
  const message = document.getElementById("message");
  const editor = document.getElementById("editasset");

  function versionRows(doc) {
    const platforms = new Set();
    for (const key of ["min", "current", "appurl"]) Object.keys(doc[key] || {}).forEach(p => platforms.add(p));
    return [...platforms].sort().map(p => [p, (doc.min || {})[p] ?? "—", (doc.current || {})[p] ?? "—", (doc.appurl || {})[p] ?? "—"]);
  }

  async function edit(name) {
    try {
      const a = await api("asset?name=" + encodeURIComponent(name));
      editor.name.value = a.name;
      editor.config.checked = a.config;
      editor.content.value = a.content;
      document.getElementById("hash").textContent = "hash " + a.hash;
      editor.scrollIntoView({behavior: "smooth"});
    } catch (err) { show(message, err); }
  }

  async function load() {
    try {
      const data = await api("content");
      const rows = versionRows(data.versions);
      document.getElementById("versions").replaceChildren(rows.length
        ? table(["Platform", "#Lowest", "#Current", "Store page"], rows)
        : el("p", {class: "muted"}, "No versions set."));
      document.getElementById("assets").replaceChildren(data.assets.length
        ? table(["Name", "Hash", "Kind", ""], data.assets.map(a => [
            a.name, el("code", {}, a.hash), a.config ? "configuration" : "file",
            el("button", {class: "quiet", type: "button", onclick: () => edit(a.name)}, "Edit")]))
        : el("p", {class: "muted"}, "No assets published."));
    } catch (err) { show(message, err); }
  }

  document.getElementById("setversions").addEventListener("submit", async ev => {
    ev.preventDefault();
    const v = form(ev.target);
    const body = {platform: v.platform};
    if (v.min !== "") body.min = Number(v.min);
    if (v.current !== "") body.current = Number(v.current);
    if (v.appurl !== "") body.appurl = v.appurl;
    try { await api("versions", body); show(message, null, "Versions saved for " + v.platform); load(); }
    catch (err) { show(message, err); }
  });

  editor.addEventListener("submit", async ev => {
    ev.preventDefault();
    const v = form(editor);
    try {
      const a = await api("asset", {name: v.name, config: v.config, content: editor.content.value});
      document.getElementById("hash").textContent = "hash " + a.hash;
      show(message, null, "Published " + a.name);
      load();
    } catch (err) { show(message, err); }
  });
  load();
})();
