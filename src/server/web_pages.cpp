/*
 * Holds two complete HTML pages as raw string constants, each with its styles and script inline,
 * so a page needs no second request for them. The first shows the analysis of a sentence and swaps
 * in result fragments fetched from the server; the second draws an 80 by 25 character screen and
 * sends keys back to a session. They share no script state and meet only through links. The HTML
 * comments in the first page's menu and result box, and the marker in its styles, are plain text
 * to the compiler. Under a policy of hashes, inline blocks must reach the browser exactly as they
 * were hashed.
 */
#include "server/web_pages.h"

namespace zv {

// Each call of analitza takes a new number from peticio, and an answer whose number is no longer
// the latest is dropped, so a slow old request can't overwrite a newer result. History changes
// only after a good answer; popstate passes null, because the browser has already moved. Fitted
// trees keep letters between body and heading size: with 16px text and 20px headings the scale
// stays within 16/15 and 20/15, so a 1000 unit tree in an 800px box gets 1.07, not 0.79, and
// scrolls. Replacing the result discards its listeners, so preparaResultat must run after each
// replacement.
const char* const analysis_page_html = R"page(<!DOCTYPE html>
<html lang="ca">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ZORVALEN: anàlisi d'una frase</title>
<style>
:root { color-scheme: light; --blau: #0000aa; --groc: #ffff55; --fons: #f4f4f8; --text: #111;
        --caixa: #fff; --suau: #444; --vora: #889; --vermell: #b00000; --focus: #c05000; }
* { box-sizing: border-box; }
body { margin: 0; font-family: system-ui, sans-serif; background: var(--fons); color: var(--text);
       font-size: clamp(16px, 0.9vw + 0.5em, 24px); line-height: 1.35; }
header { background: var(--blau); color: var(--groc); padding: 0.3em 1em; display: flex;
         flex-wrap: wrap; align-items: baseline; gap: 0 1em; }
header h1 { margin: 0; font-size: 1.3em; font-family: monospace; letter-spacing: 0.1em; }
header p { margin: 0; color: #fff; }
header a { color: #fff; }
main { max-width: 110em; margin: 0 auto; padding: 0.5em 1em; }
form { display: flex; flex-wrap: wrap; gap: 0.5em; align-items: center; }
.tria { display: inline-flex; gap: 0.4em; align-items: center; }
#gramatica { font: inherit; padding: 0.2em; border: 2px solid var(--blau); background: var(--caixa);
             color: var(--text); }
#frase { flex: 1 1 18em; font: inherit; padding: 0.3em; border: 2px solid var(--blau); min-height: 2.2em;
         resize: vertical; background: var(--caixa); color: var(--text); }
button, .boto { font: inherit; padding: 0.25em 0.8em; background: var(--blau); color: #fff;
                border: 2px solid var(--blau); cursor: pointer; text-decoration: none; display: inline-block; }
button[aria-pressed="true"] { background: #fff; color: var(--blau); }
button:disabled { background: #555; border-color: #555; }
:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; box-shadow: 0 0 0 5px #fff; }
section { background: var(--caixa); margin: 0.5em 0; padding: 0.4em 0.8em; border-left: 4px solid var(--blau); }
section h2 { margin: 0 0 0.3em; font-size: 1.25em; }
h3 { margin: 0.5em 0 0.2em; font-size: 1.1em; }
#paraules { list-style: none; padding: 0; margin: 0; display: flex; flex-wrap: wrap; gap: 0.3em; }
#paraules li { border: 1px solid var(--vora); padding: 0.1em 0.4em; }
#paraules .mot { font-weight: bold; }
#paraules .etiqueta { font-family: monospace; }
#paraules .classes { display: block; font-size: 0.85em; color: var(--suau); }
#paraules .desconeguda, #paraules .desconeguda .mot { color: var(--vermell); border-color: var(--vermell); }
#paraules .pista { display: block; font-size: 0.85em; color: var(--text); max-width: 22em; }
.caixa-arbre { overflow-x: auto; overflow-y: hidden; max-width: 100%; background: #000; padding: 0.2em; }
.caixa-arbre svg { display: block; margin: 0 auto; max-width: none; }
.eines { display: flex; flex-wrap: wrap; gap: 0.4em; margin-bottom: 0.3em; align-items: center; }
.zoom { display: inline-flex; gap: 0.2em; }
#claudators { white-space: pre-wrap; word-break: break-word; font-family: monospace; margin: 0 0 0.3em; }
.avis { color: var(--vermell); font-weight: bold; }
.no-mostra { color: var(--vermell); font-weight: bold; margin: 0.2em 0; }
.nota { margin: 0.2em 0; }
#estat { min-height: 1.4em; margin: 0.3em 0; font-weight: bold; }
#estat.ocupat::before { content: ""; display: inline-block; width: 0.8em; height: 0.8em; margin-right: 0.4em;
  border: 3px solid var(--blau); border-top-color: transparent; border-radius: 50%; animation: gira 0.8s linear infinite; }
@keyframes gira { to { transform: rotate(360deg); } }
@media (prefers-reduced-motion: reduce) { #estat.ocupat::before { animation: none; } }
@media (min-width: 1100px) {
  .resultat { display: grid; grid-template-columns: minmax(0, 3fr) minmax(14em, 1fr); gap: 0 1em; align-items: start; }
  #sec-arbre { grid-column: 1; grid-row: 1 / span 2; }
  #sec-paraules { grid-column: 2; grid-row: 1; }
  #sec-claudators { grid-column: 2; grid-row: 2; }
  #sec-lectures { grid-column: 1 / span 2; }
}
.tema-clar { --fons: #fff; --caixa: #fff; }
.tema-clar .caixa-arbre { background: #fff; border: 1px solid var(--vora); }
/*TEMA-CLAR*/
@media print {
  header, form, .eines, #copia, #estat, .mostra, #tema { display: none !important; }
  body { font-size: 12pt; background: #fff; }
  section { border: 0; padding: 0; break-inside: avoid; }
  .caixa-arbre { overflow: visible; background: #fff; }
  .caixa-arbre svg { width: 100% !important; height: auto !important; }
}
[hidden] { display: none !important; }
</style>
</head>
<body>
<header><h1 aria-label="ZORVALEN">──── ZORVALEN ────</h1>
<p>Anàlisi morfològica i sintàctica de frases en català. <a href="/pantalla">El programa sencer</a></p></header>
<main>
<form id="formulari" method="get" action="/">
<label for="frase">Frase o text</label>
<input id="frase" name="frase" value="el meu avi agafa el seu abric" autocomplete="off" spellcheck="false"
       placeholder="Escriviu una frase: El gat dorm.">
<button type="submit" id="analitza">Analitza</button>
<span class="tria"><label for="gramatica">Gramàtica</label>
<select id="gramatica" name="gramatica" data-defecte=""><!--GRAMATIQUES--></select></span>
<button type="button" id="tema" aria-pressed="false" hidden>Tema clar</button>
</form>
<p id="error" class="avis" role="alert" hidden></p>
<p id="estat" role="status" aria-live="polite"></p>
<div id="resultat"><!--RESULTAT--></div>
</main>
<script>
"use strict";
const $ = (id) => document.getElementById(id);
const EXEMPLE = "el meu avi agafa el seu abric";
let zoom = "ajusta", escala = 1, peticio = 0;

function mostraError(missatge) {
  $("error").textContent = missatge;
  $("error").hidden = !missatge;
}

function adreca(params) {
  return "/?" + new URLSearchParams(params).toString();
}

// The letters of a tree are 15 of its units high: its scale gives their size.
function midaText() { return parseFloat(getComputedStyle(document.body).fontSize); }
function midaTitol() {
  const h = document.querySelector("section h2");
  return h ? parseFloat(getComputedStyle(h).fontSize) : midaText() * 1.25;
}

function ajustaArbres() {
  const text = midaText(), titol = midaTitol();
  const caixes = document.querySelectorAll(".caixa-arbre");
  caixes.forEach((caixa, i) => {
    const svg = caixa.querySelector("svg");
    if (!svg) return;
    const vb = svg.viewBox.baseVal;
    let s;
    if (zoom === "ajusta") {
      const ample = caixa.clientWidth - 8;
      // The main tree also fits the window's height left under the top of its box.
      const alt = i === 0 ? Math.max(innerHeight - (caixa.getBoundingClientRect().top + scrollY) - 16,
                                     innerHeight * 0.4)
                          : Infinity;
      s = Math.min(ample / vb.width, alt / vb.height);
      s = Math.min(Math.max(s, text / 15), titol / 15);
      if (i === 0) escala = s;
    } else {
      s = escala;
    }
    svg.setAttribute("width", (vb.width * s).toFixed(1));
    svg.setAttribute("height", (vb.height * s).toFixed(1));
    svg.dataset.lletra = (15 * s).toFixed(2);
  });
  document.querySelectorAll("[data-zoom]").forEach((b) => {
    b.setAttribute("aria-pressed", String(b.dataset.zoom === "ajusta" && zoom === "ajusta"));
  });
}

function triaZoom(quin) {
  const text = midaText();
  if (quin === "ajusta") zoom = "ajusta";
  else {
    zoom = "fix";
    if (quin === "mes") escala = Math.min(escala * 1.25, 12);
    else if (quin === "menys") escala = Math.max(escala / 1.25, 0.3);
    else escala = text / 15;
  }
  ajustaArbres();
}

function nomFitxer() {
  const d = $("resultat-dades");
  return d ? d.dataset.fitxer : "arbre";
}

function adrecaSvg() {
  const a = $("baixa-svg");
  if (!a) return "";
  const u = new URL(a.href, location.href);
  if (document.documentElement.classList.contains("tema-clar")) u.searchParams.set("tema", "clar");
  else u.searchParams.delete("tema");
  return u.pathname + u.search;
}

async function baixaPng() {
  try {
    const r = await fetch(adrecaSvg());
    if (!r.ok) throw new Error("el servidor ha respost " + r.status);
    const svg = await r.text();
    const url = URL.createObjectURL(new Blob([svg], {type: "image/svg+xml"}));
    const img = new Image();
    await new Promise((fet, falla) => { img.onload = fet; img.onerror = () => falla(new Error("imatge")); img.src = url; });
    const c = document.createElement("canvas");
    c.width = img.naturalWidth * 2; c.height = img.naturalHeight * 2;
    const g = c.getContext("2d");
    g.scale(2, 2);
    g.drawImage(img, 0, 0);
    URL.revokeObjectURL(url);
    const png = await new Promise((fet) => c.toBlob(fet, "image/png"));
    const a = document.createElement("a");
    a.href = URL.createObjectURL(png);
    a.download = nomFitxer() + ".png";
    document.body.append(a);
    a.click();
    a.remove();
    $("estat").textContent = "S'ha baixat " + a.download + ".";
  } catch (e) {
    mostraError("No s'ha pogut fer el PNG: " + e.message);
  }
}

// The result, written by the server, given its controls.
function preparaResultat() {
  const d = $("resultat-dades");
  document.querySelectorAll(".zoom, #baixa-png, #copia").forEach((e) => { e.hidden = false; });
  document.querySelectorAll("[data-zoom]").forEach((b) => b.addEventListener("click", () => triaZoom(b.dataset.zoom)));
  if ($("baixa-png")) $("baixa-png").addEventListener("click", baixaPng);
  if ($("baixa-svg")) $("baixa-svg").addEventListener("click", () => { $("baixa-svg").href = adrecaSvg(); });
  if ($("copia")) $("copia").addEventListener("click", copia);
  $("estat").classList.remove("ocupat");
  $("estat").textContent = d ? d.dataset.resum : "";
  ajustaArbres();
}

async function copia() {
  const text = $("claudators").textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    // Without the clipboard interface (a page not on localhost or https): a selection and copy.
    const r = document.createRange();
    r.selectNodeContents($("claudators"));
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    document.execCommand("copy");
  }
  $("copiat").textContent = "Copiat.";
  setTimeout(() => { $("copiat").textContent = ""; }, 3000);
}

function paramsDe(url) {
  const q = new URL(url, location.href).searchParams;
  const p = {frase: q.get("frase") || ""};
  if (q.get("n")) p.n = q.get("n");
  p.lectura = q.get("lectura") || "1";
  if (q.get("gramatica")) p.gramatica = q.get("gramatica");
  return p;
}

// The grammar menu shows an address's grammar; the server's when it names none.
function mostraGramatica(p) {
  $("gramatica").value = p.gramatica || $("gramatica").dataset.defecte;
}

// The sentence box's and the grammar menu's request: the grammar in the
// address only when it is not the server's.
function paramsDelFormulari() {
  const p = {frase: $("frase").value, lectura: "1"};
  if ($("gramatica").value !== $("gramatica").dataset.defecte) p.gramatica = $("gramatica").value;
  return p;
}

async function analitza(params, historia) {
  const numero = ++peticio;
  mostraError("");
  $("analitza").disabled = true;
  $("resultat").setAttribute("aria-busy", "true");
  $("estat").classList.add("ocupat");
  $("estat").textContent = "S'està analitzant…";
  let html = null;
  try {
    const r = await fetch("/api/pagina/html?" + new URLSearchParams(params).toString(), {cache: "no-store"});
    const text = await r.text();
    if (numero !== peticio) return;
    if (!r.ok) {
      let missatge = "El servidor ha respost amb l'error " + r.status + ".";
      try { missatge = JSON.parse(text).error || missatge; } catch (e) {}
      throw new Error(missatge);
    }
    html = text;
  } catch (e) {
    if (numero !== peticio) return;
    const missatge = e instanceof TypeError
        ? "No s'ha pogut parlar amb el servidor: potser s'ha aturat (zorvalen serve)."
        : e.message;
    mostraError(missatge);
    $("estat").classList.remove("ocupat");
    $("estat").textContent = "";
  } finally {
    if (numero === peticio) {
      $("analitza").disabled = false;
      $("resultat").removeAttribute("aria-busy");
    }
  }
  if (html === null) return;
  $("resultat").innerHTML = html;
  if (historia === "push") history.pushState(params, "", adreca(params));
  else if (historia === "replace") history.replaceState(params, "", adreca(params));
  preparaResultat();
}

$("formulari").addEventListener("submit", (e) => {
  e.preventDefault();
  analitza(paramsDelFormulari(), "push");
});
$("gramatica").addEventListener("change", () => analitza(paramsDelFormulari(), "push"));

// The links of a result (other sentences, other readings) are addresses of the page.
$("resultat").addEventListener("click", (e) => {
  const a = e.target.closest("a");
  if (!a || e.ctrlKey || e.metaKey || e.shiftKey || e.button !== 0) return;
  const u = new URL(a.href, location.href);
  if (u.origin !== location.origin || u.pathname !== "/") return;
  e.preventDefault();
  const p = paramsDe(u.href);
  $("frase").value = p.frase;
  mostraGramatica(p);
  analitza(p, "push");
  $("frase").scrollIntoView({block: "nearest"});
});

addEventListener("popstate", () => {
  const p = paramsDe(location.href);
  if (!p.frase) p.frase = EXEMPLE;
  $("frase").value = p.frase;
  mostraGramatica(p);
  analitza(p, null);
});

let espera = 0;
addEventListener("resize", () => {
  clearTimeout(espera);
  espera = setTimeout(() => { if (zoom === "ajusta") ajustaArbres(); }, 100);
});

function posaTema(clar) {
  document.documentElement.classList.toggle("tema-clar", clar);
  $("tema").setAttribute("aria-pressed", String(clar));
  try { localStorage.setItem("zorvalen-tema", clar ? "clar" : "fosc"); } catch (e) {}
}
$("tema").hidden = false;
$("tema").addEventListener("click", () => posaTema(!document.documentElement.classList.contains("tema-clar")));
try { if (localStorage.getItem("zorvalen-tema") === "clar") posaTema(true); } catch (e) {}

(function comenca() {
  const p = paramsDe(location.href);
  mostraGramatica(p);
  if ($("resultat-dades") || $("error").textContent) {
    // The server wrote the result of this address into the page.
    history.replaceState(p, "", location.href);
    preparaResultat();
  } else if (p.frase) {
    analitza(p, "replace");
  } else {
    analitza(paramsDelFormulari(), "replace");
  }
})();
</script>
</body>
</html>
)page";

// Keys wait in cua and leave in numbered batches of at most 256, one in flight: 300 queued keys go
// as 256, then 44 once rebut clears enVol. A batch left unanswered by a closed socket or failed
// post keeps its number when sent again, which lets the server type it only once; a new number
// would break that. In dibuixa each cell takes two hex digits, the low four bits for the letter
// and the next three for the background, so 1f gives classes f15 and b1. Comparing cells with
// their last values avoids needless DOM writes. Setting data-versio there also triggers miraEstat.
const char* const screen_page_html = R"page(<!DOCTYPE html>
<html lang="ca">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ZORVALEN: el programa</title>
<style>
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; background: #222; color: #ddd; font-family: system-ui, sans-serif; }
body { display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 0.5em; }
#pantalla { font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace;
            font-size: min(calc(97vw / 48.5), calc(88vh / 29)); line-height: 1.15; background: #000;
            white-space: pre; outline: none; user-select: text; cursor: text; }
#pantalla:focus { box-shadow: 0 0 0 2px #5555ff; }
.fila { display: block; height: 1.15em; }
/* One character's advance, so that the frame's lines join; a glyph that the
   font lacks and another font draws keeps the cell's width all the same. */
.c { display: inline-block; width: 1ch; text-align: center; overflow-x: clip; overflow-y: visible;
      vertical-align: top; }
.f0{color:#000}.f1{color:#0000aa}.f2{color:#00aa00}.f3{color:#00aaaa}.f4{color:#aa0000}.f5{color:#aa00aa}
.f6{color:#aa5500}.f7{color:#aaaaaa}.f8{color:#555555}.f9{color:#5555ff}.f10{color:#55ff55}.f11{color:#55ffff}
.f12{color:#ff5555}.f13{color:#ff55ff}.f14{color:#ffff55}.f15{color:#ffffff}
.b0{background:#000}.b1{background:#0000aa}.b2{background:#00aa00}.b3{background:#00aaaa}
.b4{background:#aa0000}.b5{background:#aa00aa}.b6{background:#aa5500}.b7{background:#aaaaaa}
.cursor { box-shadow: inset 0 -0.18em 0 currentColor; animation: parpelleja 1s steps(1) infinite; }
@keyframes parpelleja { 50% { box-shadow: none; } }
.xiulet { filter: brightness(1.6); }
#avis { max-width: 40em; padding: 0 1em; text-align: center; }
#avis:empty { display: none; }
a, button { color: #ffff55; font: inherit; }
button { background: #0000aa; border: 0; padding: 0.3em 0.8em; cursor: pointer; }
p.peu { margin: 0; padding: 0 1em; font-size: 0.8em; color: #bbb; max-width: 60em; text-align: center; }
kbd { font-family: inherit; border: 1px solid #888; padding: 0 0.2em; }
a:focus-visible, button:focus-visible { outline: 3px solid #ffff55; outline-offset: 2px; }
/* The file picker is its label, a button in Catalan (the browser's own
   says "Choose File" in its language); the box keeps the focus and the keys. */
#puja-lexic { position: absolute; width: 1px; height: 1px; opacity: 0; overflow: hidden; }
label.boto { display: inline-block; background: #0000aa; color: #ffff55; padding: 0.1em 0.6em;
             cursor: pointer; }
#puja-lexic:focus-visible + label { outline: 3px solid #ffff55; outline-offset: 2px; }
#avis-lexic { color: #ff5555; }
#avis-lexic:empty { display: none; }
/* The phone's keyboard box: focusable and typed into, but not seen. */
#teclat { position: fixed; left: 0; bottom: 0; width: 1px; height: 1px; opacity: 0; border: 0;
          padding: 0; resize: none; font-size: 16px; }
/* A phone held sideways: the screen as wide as the window, scrolled down. */
@media (orientation: landscape) and (max-height: 500px) {
  body { justify-content: flex-start; height: auto; }
  #pantalla { font-size: calc(97vw / 48.5); }
}
</style>
</head>
<body>
<div id="pantalla" tabindex="0" role="document" aria-label="Pantalla de ZORVALEN, 80 per 25"
     aria-describedby="ajuda"></div>
<textarea id="teclat" aria-label="Teclat del programa" autocomplete="off" autocapitalize="off"
          spellcheck="false" rows="1"></textarea>
<div id="avis" role="status"></div>
<p class="peu" id="ajuda">Cliqueu a la pantalla i feu servir el teclat com en el programa (Tab i
Maj+Tab també són del programa); <kbd>Ctrl</kbd>+<kbd>Alt</kbd>+<kbd>Q</kbd> torna el teclat a la pàgina.
En un mòbil: <button type="button" id="obre-teclat">Teclat</button>
<a id="baixa-lexic" href="#" download="analisis.len" hidden>Baixa el lèxic de la sessió (el que ha gravat)</a>
<a href="/" target="_blank" rel="noopener">Anàlisi d'una frase</a>
<input type="file" id="puja-lexic" accept=".len,.txt,text/plain"><label for="puja-lexic"
class="boto">Comença amb un lèxic vostre</label></p>
<p class="peu" id="avis-lexic" role="alert"></p>
<script>
"use strict";
const pantalla = document.getElementById("pantalla");
const avis = document.getElementById("avis");
const FILES = 25, COLUMNES = 80;
const cel = [];
for (let r = 0; r < FILES; r++) {
  const fila = document.createElement("span");
  fila.className = "fila";
  for (let c = 0; c < COLUMNES; c++) {
    const s = document.createElement("span");
    s.className = "c f7 b0";
    s.textContent = " ";
    fila.append(s);
    cel.push(s);
  }
  pantalla.append(fila);
}

let sessio = null, versio = 0, xiulets = 0, cursor = -1;
let cua = [], enviant = false;

function dibuixa(p) {
  for (let r = 0; r < FILES; r++) {
    const text = Array.from(p.files[r].text), atributs = p.files[r].atributs;
    for (let c = 0; c < COLUMNES; c++) {
      const s = cel[r * COLUMNES + c];
      const a = parseInt(atributs.substr(2 * c, 2), 16);
      const classe = "c f" + (a & 15) + " b" + ((a >> 4) & 7);
      if (s.dataset.a !== String(a)) { s.className = classe; s.dataset.a = String(a); }
      if (s.textContent !== text[c]) s.textContent = text[c];
    }
  }
  if (cursor >= 0) cel[cursor].classList.remove("cursor");
  cursor = p.cursor[0] * COLUMNES + p.cursor[1];
  cel[cursor].classList.add("cursor");
  pantalla.dataset.versio = String(p.versio);
  if (p.xiulets !== xiulets) {
    xiulets = p.xiulets;
    pantalla.classList.add("xiulet");
    setTimeout(() => pantalla.classList.remove("xiulet"), 120);
  }
}

function acabada(text) {
  sessio = null;
  try { sessionStorage.removeItem("zorvalen-sessio"); } catch (e) {}
  pantalla.dataset.acabada = "1";
  avis.textContent = text + " ";
  const b = document.createElement("button");
  b.textContent = "Comença una sessió nova";
  b.onclick = () => location.reload();
  avis.append(b);
}

// The screens and the keys go over one WebSocket per tab: a browser keeps
// at most six HTTP connections to a server, and a long poll holds one of
// them all the time, but it counts WebSockets apart. Where one cannot open,
// the tab asks for the screen by long poll and posts its keys.
const PAGINA = Array.from(crypto.getRandomValues(new Uint8Array(8)),
                          (b) => b.toString(16).padStart(2, "0")).join("");
let socol = null, obrint = false, marxant = false, lot = 0, enVol = null;

function mostra(p) {
  if (p.versio !== versio) { versio = p.versio; dibuixa(p); }
  if (p.acabada) {
    if (socol) socol.close(1000);
    acabada("El programa s'ha acabat.");
  }
}

function segueix() {
  if (!("WebSocket" in window)) return enquesta();
  let ws;
  try {
    ws = new WebSocket(location.origin.replace(/^http/, "ws") + "/api/pantalla/" + sessio +
                       "/websocket?versio=" + versio);
  } catch (e) {
    return enquesta();
  }
  obrint = true;
  let obert = false;
  ws.onopen = () => {
    obrint = false; obert = true; socol = ws;
    pantalla.dataset.via = "websocket";
    envia();
  };
  ws.onmessage = (m) => {
    const p = JSON.parse(m.data);
    if ("tecles" in p) return enVol && p.lot === enVol.lot ? rebut() : undefined;
    mostra(p);
  };
  ws.onclose = (e) => {
    obrint = false; socol = null;
    // A batch whose answer did not come goes again, by the next way; the
    // server types it only once.
    enviant = false;
    if (!sessio || marxant) return;
    if (e.code === 4404) return acabada("La sessió s'ha acabat.");
    // A socket that was open opens again; one that never opened, or that
    // the server closed for another of the session, leaves it to the long poll.
    if (obert && e.code !== 1008) setTimeout(segueix, 1000);
    else enquesta();
    envia();
  };
}

// A page that goes closes its socket (the browser may keep the page to come
// Back to); one that comes back opens it again.
window.addEventListener("pagehide", () => { marxant = true; if (socol) socol.close(1000); });
window.addEventListener("pageshow", (e) => {
  marxant = false;
  if (e.persisted && sessio && !socol && !obrint && pantalla.dataset.via === "websocket") segueix();
});

async function enquesta() {
  pantalla.dataset.via = "enquesta";
  while (sessio) {
    let r;
    try {
      r = await fetch("/api/pantalla/" + sessio + "/pantalla?versio=" + versio, {cache: "no-store"});
    } catch (e) {
      await new Promise((fet) => setTimeout(fet, 1000));
      continue;
    }
    if (r.status === 404) return acabada("La sessió s'ha acabat.");
    if (!r.ok) { await new Promise((fet) => setTimeout(fet, 1000)); continue; }
    mostra(await r.json());
  }
}

// One batch of keys at a time, numbered, each after the answer to the one before.
function envia() {
  if (enviant || !sessio || obrint) return;
  if (!enVol) {
    if (cua.length === 0) return;
    enVol = {pagina: PAGINA, lot: ++lot, tecles: cua.splice(0, 256)};
  }
  enviant = true;
  if (socol) return socol.send(JSON.stringify(enVol));
  enviaPerPost(enVol);
}

function rebut() {
  pantalla.dataset.enviades = String(Number(pantalla.dataset.enviades || 0) + enVol.tecles.length);
  enVol = null;
  enviant = false;
  envia();
}

async function enviaPerPost(lotEnviat) {
  let r;
  try {
    r = await fetch("/api/pantalla/" + sessio + "/tecles", {
      method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(lotEnviat)});
  } catch (e) {
    r = null;
  }
  if (enVol !== lotEnviat) return;
  if (r && r.status === 404) { enviant = false; return acabada("La sessió s'ha acabat."); }
  if (r && (r.ok || r.status === 400)) return rebut();
  // No answer, or the server was full: the same batch again shortly.
  setTimeout(() => { enviant = false; envia(); }, 1000);
}

const NOMES_MODIFICADORS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock",
                                    "NumLock", "ScrollLock", "OS", "Dead", "Unidentified", "Process"]);
// The keys are the program's while the focus is on the screen (or on nothing,
// or on the phone's keyboard box); Ctrl-Alt-Q gives the focus back to the
// page, whose controls then take Tab and the other keys as pages do.
const teclat = document.getElementById("teclat");
const delPrograma = () => [pantalla, teclat, document.body, null].includes(document.activeElement);
document.addEventListener("keydown", (e) => {
  if (!sessio || !delPrograma() || e.isComposing || NOMES_MODIFICADORS.has(e.key) || e.metaKey) return;
  const altgr = e.getModifierState && e.getModifierState("AltGraph");
  const ctrl = e.ctrlKey && !altgr, alt = e.altKey && !altgr;
  if (ctrl && alt && (e.key === "q" || e.key === "Q")) {
    e.preventDefault();
    document.getElementById("obre-teclat").focus();
    return;
  }
  // Ctrl-C with cells selected copies them; Ctrl-V pastes (the paste event below).
  if (ctrl && !alt && (e.key === "c" || e.key === "C") && String(getSelection()).length > 0) return;
  if (ctrl && !alt && (e.key === "v" || e.key === "V")) return;
  e.preventDefault();
  cua.push({key: e.key, shift: e.shiftKey, ctrl: ctrl, alt: alt});
  envia();
});
// A phone's on-screen keyboard gives no key names (its keydown is
// "Unidentified"): what it types into the box is sent as typed keys.
teclat.addEventListener("input", () => {
  const text = teclat.value;
  teclat.value = "";
  if (!sessio) return;
  for (const ch of text.replace(/\r/g, "")) cua.push({key: ch === "\n" ? "Enter" : ch});
  envia();
});
document.getElementById("obre-teclat").addEventListener("click", () => teclat.focus());
pantalla.addEventListener("click", () => {
  if (matchMedia("(pointer: coarse)").matches) teclat.focus();
});
document.addEventListener("paste", (e) => {
  if (!sessio || !delPrograma()) return;
  e.preventDefault();
  for (const ch of (e.clipboardData.getData("text") || "").replace(/\r/g, ""))
    cua.push({key: ch === "\n" ? "Enter" : ch});
  envia();
});
// A page that goes may be reloading (or coming back with Back): its session
// waits a little for it, known to the tab by its id.
window.addEventListener("pagehide", () => {
  if (!sessio) return;
  try { sessionStorage.setItem("zorvalen-sessio", sessio); } catch (e) {}
  navigator.sendBeacon("/api/pantalla/" + sessio + "/tancar?aviat=1");
});

// The session this tab had before a reload, when it is still there.
async function sessioAnterior() {
  let id = null;
  try {
    // One started on a lexicon the page sent comes first.
    id = sessionStorage.getItem("zorvalen-nova") || sessionStorage.getItem("zorvalen-sessio");
    sessionStorage.removeItem("zorvalen-nova");
  } catch (e) {}
  if (!id || !/^[0-9a-f]{32}$/.test(id)) return false;
  try {
    const r = await fetch("/api/pantalla/" + id + "/pantalla?versio=0", {cache: "no-store"});
    if (!r.ok) return false;
    const p = await r.json();
    if (p.acabada) return false;
    sessio = id;
    versio = p.versio;
    dibuixa(p);
    return true;
  } catch (e) {
    return false;
  }
}

(async function comenca() {
  if (await sessioAnterior()) return comencada();
  try { sessionStorage.removeItem("zorvalen-sessio"); } catch (e) {}
  let r;
  try {
    r = await fetch("/api/pantalla", {method: "POST"});
  } catch (e) {
    return acabada("No s'ha pogut parlar amb el servidor.");
  }
  const j = await r.json();
  if (!r.ok) {
    pantalla.dataset.refusada = "1";
    return acabada(j.error || "No s'ha pogut començar la sessió.");
  }
  sessio = j.sessio;
  comencada();
})();

function comencada() {
  pantalla.dataset.sessio = sessio;
  const lexic = document.getElementById("baixa-lexic");
  lexic.href = "/api/pantalla/" + sessio + "/analisis.len";
  lexic.hidden = false;
  pantalla.focus();
  segueix();
}

// Whether the session's program has saved a lexicon other than the one it
// started with (the server compares its file): asked after every new screen,
// since a save shows one, so that leaving the page can ask first.
let lexicCanviat = false, mirant = false, tornaAMirar = false, sortintSenseDemanar = false;
async function miraEstat() {
  if (!sessio) return;
  if (mirant) { tornaAMirar = true; return; }
  mirant = true;
  try {
    const r = await fetch("/api/pantalla/" + sessio + "/estat", {cache: "no-store"});
    if (r.ok) {
      lexicCanviat = (await r.json()).lexic_canviat === true;
      pantalla.dataset.lexicCanviat = lexicCanviat ? "1" : "0";
    }
  } catch (e) {
  } finally {
    mirant = false;
  }
  if (tornaAMirar) { tornaAMirar = false; miraEstat(); }
}
new MutationObserver(miraEstat).observe(pantalla, {attributeFilter: ["data-versio"]});
window.addEventListener("beforeunload", (e) => {
  if (!sessio || !lexicCanviat || sortintSenseDemanar) return;
  e.preventDefault();
  e.returnValue = "";
});

// A tab that the browser froze or hid (as phones do), or that comes back
// from the back-forward cache, asks for its screen at once: the session
// waits for it for its idle time.
async function reprenSessio() {
  if (!sessio) return;
  try {
    const r = await fetch("/api/pantalla/" + sessio + "/pantalla?versio=0", {cache: "no-store"});
    if (r.status === 404) return acabada("La sessió s'ha acabat.");
    if (!r.ok) return;
    const p = await r.json();
    if (p.versio > versio) { versio = p.versio; dibuixa(p); }
    pantalla.dataset.represa = String(Number(pantalla.dataset.represa || 0) + 1);
  } catch (e) {}
}
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "visible") reprenSessio();
});
document.addEventListener("resume", reprenSessio);
window.addEventListener("pageshow", (e) => { if (e.persisted) reprenSessio(); });

// A lexicon file of the user's own starts a new session in this tab, in
// the place of this one; the server reads it first and says which line is
// bad, and nothing changes then.
const MAX_LEXIC = 1048576;
document.getElementById("puja-lexic").addEventListener("change", async (e) => {
  const fitxer = e.target.files[0], avisLexic = document.getElementById("avis-lexic");
  e.target.value = "";
  if (!fitxer) return;
  avisLexic.textContent = "";
  if (fitxer.size > MAX_LEXIC) {
    avisLexic.textContent = "El fitxer passa de " + (MAX_LEXIC >> 10) + " KB, el màxim d'aquest servidor.";
    return;
  }
  if (sessio && lexicCanviat &&
      !confirm("Aquesta sessió ha gravat un lèxic que es perdrà si en comenceu una altra. Voleu continuar?"))
    return;
  let r, j = {};
  try {
    r = await fetch("/api/pantalla/lexic" + (sessio ? "?substitueix=" + sessio : ""), {
      method: "POST", headers: {"Content-Type": "application/octet-stream"}, body: fitxer});
    j = await r.json();
  } catch (err) {
    avisLexic.textContent = "No s'ha pogut enviar el fitxer al servidor.";
    return;
  }
  if (!r.ok) {
    avisLexic.textContent = j.error || "El servidor no ha acceptat el fitxer.";
    return;
  }
  try { sessionStorage.setItem("zorvalen-nova", j.sessio); } catch (err) {}
  sortintSenseDemanar = true;
  location.reload();
});
</script>
</body>
</html>
)page";

}  // namespace zv
