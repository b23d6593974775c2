import "./estilos";
import { iniciar } from "./iniciar";

iniciar();
