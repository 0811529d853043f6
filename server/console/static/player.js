// A player: found by account id, link id or Tesra ID name; the account,
// its devices, the current copy, purchases and grants waiting for the
// device; a form that grants gold or hint tokens with a reason.
"use strict";
(() => {
  const {el, api, table, time, show, form} = Console;
  const message = document.getElementById("message");
  const box = document.getElementById("player");
  const funds = [["gold", "Gold"], ["random_tip", "Random tip tokens"], ["target_tip", "Target tip tokens"], ["multi_tip", "Multi tip tokens"]];

  function json(value) { return el("pre", {}, JSON.stringify(value, null, 2)); }

  function grantForm(account) {
    const f = el("form", {class: "grant"},
      el("div", {class: "grid"},
        el("label", {}, "Fund", el("select", {name: "fund"}, funds.map(([v, t]) => el("option", {value: v}, t)))),
        el("label", {}, "Amount", el("input", {name: "amount", type: "number", min: 1, max: 1000000, required: true})),
        el("label", {}, "Reason", el("input", {name: "reason", required: true, maxlength: 200, placeholder: "support ticket 1234"}))),
      el("div", {class: "actions"}, el("button", {type: "submit"}, "Grant")));
    f.addEventListener("submit", async ev => {
      ev.preventDefault();
      const v = form(f);
      try {
        await api("grant", {account, fund: v.fund, amount: Number(v.amount), reason: v.reason});
        show(message, null, "Granted " + v.amount + " " + v.fund);
        find(account);
      } catch (err) { show(message, err); }
    });
    return f;
  }

  function render(p) {
    const grants = Object.entries(p.grants || {});
    box.replaceChildren(
      el("section", {class: "card"}, el("h2", {}, "Account"),
        table(["Account id", "#Version", "Current device", "Created", "Links"], [[
          el("code", {}, p.accountid), p.version, p.current_device || "—", time(p.created * 1000), p.links.join(", ") || "—"]])),
      el("section", {class: "card"}, el("h2", {}, "Devices"),
        table(["Device", "Holds the current copy", "#Base version", "Last seen", "Client"], p.devices.map(d => [
          el("code", {}, d.deviceid), d.current ? "yes" : "no", d.base_version, time(d.updated_ms),
          d.client_info ? JSON.stringify(d.client_info) : "—"]))),
      el("section", {class: "card"}, el("h2", {}, "Current copy of the account"), json(p.current_copy)),
      el("section", {class: "card"}, el("h2", {}, "Purchases"), p.purchases.length
        ? table(["When", "Item", "#Price", "Store", "Transaction"], p.purchases.map(x => [
            time(x.at), x.sku, (x.price_cents / 100).toFixed(2), x.store, el("code", {}, x.transaction)]))
        : el("p", {class: "muted"}, "No purchases.")),
      el("section", {class: "card"}, el("h2", {}, "Grants waiting for the device"), grants.length
        ? table(["Grant", "Why", "Amounts"], grants.map(([id, g]) => [
            el("code", {}, id), [g.meta.source, g.meta.reason].filter(Boolean).join(": "), JSON.stringify(g.doc)]))
        : el("p", {class: "muted"}, "None waiting."),
        el("h2", {}, "Grant gold or tokens"), grantForm(p.accountid)));
  }

  async function find(q) {
    try { render(await api("player?q=" + encodeURIComponent(q))); history.replaceState(null, "", "?q=" + encodeURIComponent(q)); }
    catch (err) { box.replaceChildren(); show(message, err); }
  }

  const search = document.getElementById("find");
  search.addEventListener("submit", ev => { ev.preventDefault(); message.textContent = ""; find(form(search).q); });
  const q = new URLSearchParams(location.search).get("q");
  if (q) { search.q.value = q; find(q); }
})();
